// Element selections, kept as ascending runs of selected indices.
#pragma once

#include <vector>

#include "c4d_types.h"

class BaseSelect {
 public:
  static BaseSelect* Alloc();
  static void Free(BaseSelect*& s);

  // Number of selected elements.
  LONG GetCount() const;
  // Number of runs (segments) of consecutive selected indices.
  LONG GetSegments() const { return LONG(runs_.size()); }
  // First and last index of run seg; false past the last run.
  Bool GetRange(LONG seg, LONG* a, LONG* b) const;
  Bool IsSelected(LONG num) const;
  Bool Select(LONG num);
  Bool SelectRange(LONG a, LONG b);
  Bool Deselect(LONG num);
  Bool DeselectAll() { runs_.clear(); return true; }
  // Selects every index from min to max.
  Bool SelectAll(LONG min, LONG max) { runs_.clear(); return SelectRange(min, max); }
  Bool Toggle(LONG num) { return IsSelected(num) ? Deselect(num) : Select(num); }
  // Makes dest an exact copy of this selection.
  Bool CopyTo(BaseSelect* dest) const;
  BaseSelect* GetClone() const;

  friend bool operator==(const BaseSelect& a, const BaseSelect& b) { return a.runs_ == b.runs_; }

 private:
  struct Run {
    LONG a, b;
    friend bool operator==(const Run& x, const Run& y) { return x.a == y.a && x.b == y.b; }
  };
  std::vector<Run> runs_;  // ascending, disjoint, never adjacent
};
