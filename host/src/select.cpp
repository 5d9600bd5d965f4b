// Element selections: ascending, disjoint, never adjacent runs, so equal selections compare equal.
#include <algorithm>
#include <new>

#include "c4d_select.h"
#include "host_alloc.h"

BaseSelect* BaseSelect::Alloc() {
  if (!host::allocationAllowed()) return nullptr;
  return new (std::nothrow) BaseSelect();
}

void BaseSelect::Free(BaseSelect*& s) {
  delete s;
  s = nullptr;
}

LONG BaseSelect::GetCount() const {
  LLONG n = 0;
  for (const Run& r : runs_) n += LLONG(r.b) - r.a + 1;
  return n > 0x7fffffff ? LONG(0x7fffffff) : LONG(n);
}

Bool BaseSelect::GetRange(LONG seg, LONG* a, LONG* b) const {
  if (seg < 0 || seg >= GetSegments()) return false;
  if (a) *a = runs_[seg].a;
  if (b) *b = runs_[seg].b;
  return true;
}

Bool BaseSelect::IsSelected(LONG num) const {
  // The first run that does not end before num.
  auto it = std::lower_bound(runs_.begin(), runs_.end(), num, [](const Run& r, LONG n) { return r.b < n; });
  return it != runs_.end() && it->a <= num;
}

Bool BaseSelect::Select(LONG num) { return num >= 0 && SelectRange(num, num); }

// Negative indices are dropped: a range partly below 0 selects from 0, a range wholly below
// fails. An empty range (b < a) selects nothing and succeeds.
Bool BaseSelect::SelectRange(LONG a, LONG b) {
  if (b < 0) return false;
  if (a < 0) a = 0;
  if (b < a) return true;
  // Runs that overlap or touch [a, b] (in 64 bits, so that b + 1 cannot overflow).
  auto first = std::lower_bound(runs_.begin(), runs_.end(), a,
                                [](const Run& r, LONG n) { return LLONG(r.b) + 1 < n; });
  auto last = std::upper_bound(first, runs_.end(), b, [](LONG n, const Run& r) { return LLONG(n) + 1 < r.a; });
  Run merged{a, b};
  if (first != last) {
    merged.a = std::min(a, first->a);
    merged.b = std::max(b, (last - 1)->b);
  }
  first = runs_.erase(first, last);
  runs_.insert(first, merged);
  return true;
}

Bool BaseSelect::Deselect(LONG num) {
  if (num < 0) return false;
  auto it = std::lower_bound(runs_.begin(), runs_.end(), num, [](const Run& r, LONG n) { return r.b < n; });
  if (it == runs_.end() || it->a > num) return true;
  if (it->a == it->b) {
    runs_.erase(it);
  } else if (num == it->a) {
    ++it->a;
  } else if (num == it->b) {
    --it->b;
  } else {
    const Run tail{num + 1, it->b};
    it->b = num - 1;
    runs_.insert(it + 1, tail);
  }
  return true;
}

Bool BaseSelect::CopyTo(BaseSelect* dest) const {
  if (!dest) return false;
  if (dest != this) dest->runs_ = runs_;
  return true;
}

BaseSelect* BaseSelect::GetClone() const {
  BaseSelect* s = Alloc();
  if (s) s->runs_ = runs_;
  return s;
}
