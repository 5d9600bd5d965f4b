// Element selections and the host allocator with injected faults.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "c4d.h"
#include "host.h"

namespace {

// Checks that BaseSelect keeps its selection as ascending, merged runs and that allocations
// through the host can be made to fail on demand. The selection tests play operations from tables
// or by hand, read the runs back through GetRange as inclusive pairs and compare them with the
// expected ones. The allocation tests set a number of successes and then a number of failures, and
// count attempts. That fault setting lives in the host and outlasts a test body, so their fixture
// clears it afterwards.
typedef std::vector<std::pair<LONG, LONG>> Runs;

// The loop has no bound of its own: it ends when GetRange returns false for the first segment past
// the last one.
Runs runsOf(const BaseSelect& s) {
  Runs r;
  LONG a = 0, b = 0;
  for (LONG seg = 0; s.GetRange(seg, &a, &b); ++seg) r.emplace_back(a, b);
  return r;
}

enum Op { kSelect, kDeselect, kRange, kAll, kToggle };
// b matters to kRange and kAll alone; steps on a single index carry a 0 there. result is the
// return value the call must give.
struct Step {
  Op op;
  LONG a, b;
  Bool result;
};

// expect has to be written in ascending order and already merged, since it is compared element by
// element with what runsOf returns.
struct SelectCase {
  const char* name;
  std::vector<Step> steps;
  Runs expect;
};

TEST(BaseSelect, RunsStayCanonical) {
  // A range partly below zero is clipped and succeeds (-5..2 selects 0..2), while one wholly below
  // zero returns false. Select all with its ends reversed (5, 2) succeeds and leaves nothing
  // selected. The last case joins INT_MAX - 1 to INT_MAX, where a neighbour test written as end +
  // 1 would overflow an int-sized LONG.
  const SelectCase cases[] = {
      {"adjacent singles merge", {{kSelect, 1, 0, true}, {kSelect, 3, 0, true}, {kSelect, 2, 0, true}}, {{1, 3}}},
      {"gaps stay apart", {{kSelect, 5, 0, true}, {kSelect, 3, 0, true}}, {{3, 3}, {5, 5}}},
      {"reselect is harmless", {{kSelect, 4, 0, true}, {kSelect, 4, 0, true}}, {{4, 4}}},
      {"range bridges runs", {{kRange, 0, 2, true}, {kRange, 6, 8, true}, {kRange, 3, 5, true}}, {{0, 8}}},
      {"range swallows several",
       {{kSelect, 2, 0, true}, {kSelect, 5, 0, true}, {kSelect, 9, 0, true}, {kSelect, 20, 0, true}, {kRange, 1, 10, true}},
       {{1, 10}, {20, 20}}},
      {"range touching on the right", {{kRange, 5, 7, true}, {kRange, 2, 4, true}}, {{2, 7}}},
      {"deselect splits", {{kRange, 0, 10, true}, {kDeselect, 5, 0, true}}, {{0, 4}, {6, 10}}},
      {"deselect trims the ends", {{kRange, 0, 10, true}, {kDeselect, 0, 0, true}, {kDeselect, 10, 0, true}}, {{1, 9}}},
      {"deselect removes a single", {{kSelect, 3, 0, true}, {kSelect, 7, 0, true}, {kDeselect, 3, 0, true}}, {{7, 7}}},
      {"deselect of unselected changes nothing", {{kRange, 2, 4, true}, {kDeselect, 8, 0, true}}, {{2, 4}}},
      {"negative indices are refused", {{kSelect, 1, 0, true}, {kSelect, -1, 0, false}, {kDeselect, -1, 0, false}}, {{1, 1}}},
      {"range below zero", {{kRange, -5, -1, false}, {kRange, -5, 2, true}}, {{0, 2}}},
      {"select all replaces", {{kSelect, 0, 0, true}, {kSelect, 9, 0, true}, {kAll, 2, 5, true}}, {{2, 5}}},
      {"select all empty", {{kSelect, 0, 0, true}, {kAll, 5, 2, true}}, {}},
      {"toggle", {{kRange, 1, 3, true}, {kToggle, 2, 0, true}, {kToggle, 5, 0, true}}, {{1, 1}, {3, 3}, {5, 5}}},
      {"top of the index range", {{kSelect, INT_MAX, 0, true}, {kSelect, INT_MAX - 1, 0, true}}, {{INT_MAX - 1, INT_MAX}}},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    BaseSelect s;
    for (const Step& st : c.steps) {
      Bool r = false;
      switch (st.op) {
        case kSelect: r = s.Select(st.a); break;
        case kDeselect: r = s.Deselect(st.a); break;
        case kRange: r = s.SelectRange(st.a, st.b); break;
        case kAll: r = s.SelectAll(st.a, st.b); break;
        case kToggle: r = s.Toggle(st.a); break;
      }
      EXPECT_EQ(r, st.result) << "step " << int(st.op) << " " << st.a;
    }
    EXPECT_EQ(runsOf(s), c.expect);
    EXPECT_EQ(s.GetSegments(), LONG(c.expect.size()));
    LONG count = 0;
    // Both ends belong to a run, hence the + 1: {1, 10} and {20, 20} give 10 + 1 = 11. Subtracting
    // first keeps the run that ends at INT_MAX from overflowing.
    for (const auto& run : c.expect) count += run.second - run.first + 1;
    EXPECT_EQ(s.GetCount(), count);
    // The probes cover negative indices, the gaps and both sides of the small runs, whose highest
    // index is 20. For the case at INT_MAX they expect false throughout.
    for (LONG i = -2; i < 25; ++i) {
      bool inside = false;
      for (const auto& run : c.expect) inside = inside || (i >= run.first && i <= run.second);
      EXPECT_EQ(s.IsSelected(i), inside) << i;
    }
  }
}

TEST(BaseSelect, GetRangeOutsideTheRuns) {
  BaseSelect s;
  // -7 can't be a selected index, so it shows whether a call wrote to the outputs.
  LONG a = -7, b = -7;
  EXPECT_FALSE(s.GetRange(0, &a, &b));
  s.SelectRange(4, 6);
  EXPECT_TRUE(s.GetRange(0, &a, &b));
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 6);
  // The successful call has overwritten the markers, so they are set again before checking that a
  // failed GetRange leaves both outputs alone.
  a = b = -7;
  EXPECT_FALSE(s.GetRange(1, &a, &b));
  EXPECT_FALSE(s.GetRange(-1, &a, &b));
  EXPECT_EQ(a, -7);
  EXPECT_EQ(b, -7);
}

TEST(BaseSelect, CopyToAndCloneAreExact) {
  BaseSelect src;
  src.SelectRange(0, 3);
  src.Select(10);
  src.SelectRange(12, 40);
  BaseSelect dest;
  // The target starts with an overlapping selection: a copy that merged instead of replacing would
  // leave 4..9, 11 and 41..100 selected.
  dest.SelectRange(2, 100);
  EXPECT_TRUE(src.CopyTo(&dest));
  EXPECT_TRUE(dest == src);
  EXPECT_EQ(runsOf(dest), runsOf(src));
  EXPECT_FALSE(src.CopyTo(nullptr));

  BaseSelect* clone = src.GetClone();
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(*clone == src);
  // Changing the clone and then asking the source shows that the two don't share their runs.
  clone->Deselect(10);
  EXPECT_TRUE(src.IsSelected(10));
  BaseSelect::Free(clone);
  EXPECT_EQ(clone, nullptr);

  BaseSelect empty;
  EXPECT_TRUE(empty.CopyTo(&dest));
  EXPECT_EQ(dest.GetCount(), 0);
  EXPECT_TRUE(src.DeselectAll());
  EXPECT_EQ(src.GetSegments(), 0);
}

class Allocations : public ::testing::Test {
 protected:
  // An ASSERT that fails leaves the test body early, but TearDown still runs, so a pending fault
  // can't spill into the next test.
  void TearDown() override { host::failAllocations(0, 0); }
};

TEST_F(Allocations, SelectAllocFailsWhileAFaultIsOn) {
  const long before = host::allocationCount();
  host::failAllocations(0, 1);
  BaseSelect* s = BaseSelect::Alloc();
  EXPECT_EQ(s, nullptr);
  s = BaseSelect::Alloc();
  ASSERT_NE(s, nullptr);
  // The refused attempt counts as well as the successful one, hence + 2.
  EXPECT_EQ(host::allocationCount(), before + 2);

  // One more success, then two failures (GetClone allocates too), then success again.
  host::failAllocations(1, 2);
  BaseSelect* t = BaseSelect::Alloc();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(s->GetClone(), nullptr);
  EXPECT_EQ(BaseSelect::Alloc(), nullptr);
  BaseSelect* u = s->GetClone();
  ASSERT_NE(u, nullptr);
  BaseSelect::Free(s);
  BaseSelect::Free(t);
  BaseSelect::Free(u);
  EXPECT_EQ(s, nullptr);
  BaseSelect* none = nullptr;
  BaseSelect::Free(none);
}

TEST_F(Allocations, GeAllocAndTheTemplates) {
  void* p = GeAlloc(16);
  ASSERT_NE(p, nullptr);
  GeFree(p);
  EXPECT_EQ(p, nullptr);
  GeFree(p);  // freeing null is fine

  LONG* arr = NewMemClear<LONG>(100);
  ASSERT_NE(arr, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(arr[i], 0);
  DeleteMem(arr);
  EXPECT_EQ(arr, nullptr);

  // Three calls returning null use up the three faults, so the next NewObj succeeds. Its size of 3
  // shows that the arguments reach the constructor in parentheses; braces would make two elements,
  // 3 and 7.
  host::failAllocations(0, 3);
  EXPECT_EQ(GeAlloc(8), nullptr);
  EXPECT_EQ(NewMemClear<LONG>(4), nullptr);
  EXPECT_EQ(NewObj<std::vector<int>>(), nullptr);
  std::vector<int>* v = NewObj<std::vector<int>>(3, 7);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->size(), 3u);
  DeleteObj(v);
  EXPECT_EQ(v, nullptr);

  host::failAllocations(5, 0);  // count 0: no fault at all
  // Ten rounds go past the five skipped allocations, so a fault starting at the sixth would show.
  for (int i = 0; i < 10; ++i) {
    void* q = GeAlloc(4);
    EXPECT_NE(q, nullptr);
    GeFree(q);
  }
}

struct Probe : BaseData {
  int value = 5;
};

TEST_F(Allocations, PluginObjectsComeFromTheHostAllocator) {
  const long before = host::allocationCount();
  Probe* p = new (std::nothrow) Probe;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->value, 5);
  // An ordinary new expression raises the host's count, so the class's operator new must lead to
  // the host allocator.
  EXPECT_EQ(host::allocationCount(), before + 1);
  delete p;
  host::failAllocations(0, 1);
  // The nothrow form yields null on failure, and the constructor isn't run.
  EXPECT_EQ(new (std::nothrow) Probe, nullptr);
  BaseData* q = new (std::nothrow) Probe;
  ASSERT_NE(q, nullptr);
  // Deleting a Probe through a BaseData pointer is defined only with a virtual destructor in the
  // base.
  delete q;
}

}  // namespace
