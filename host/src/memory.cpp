// The host's memory manager and the allocation faults tests inject into it.
#include <cstdlib>
#include <mutex>

#include "c4d_memory.h"
#include "c4d_plugin.h"
#include "host.h"
#include "host_alloc.h"

namespace host {
namespace {

struct FaultState {
  std::mutex lock;
  long attempts = 0;  // every allocation asked for, failed ones included
  long skip = 0;      // successful allocations still to let through before failing
  long failing = 0;   // allocations still to fail after that
};

FaultState& faults() {
  static FaultState state;
  return state;
}

}  // namespace

void failAllocations(long skip, long count) {
  FaultState& f = faults();
  std::lock_guard<std::mutex> guard(f.lock);
  f.skip = skip > 0 ? skip : 0;
  f.failing = count > 0 ? count : 0;
}

long allocationCount() {
  FaultState& f = faults();
  std::lock_guard<std::mutex> guard(f.lock);
  return f.attempts;
}

bool allocationAllowed() {
  FaultState& f = faults();
  std::lock_guard<std::mutex> guard(f.lock);
  ++f.attempts;
  if (f.failing == 0) return true;
  if (f.skip > 0) {
    --f.skip;
    return true;
  }
  --f.failing;
  return false;
}

}  // namespace host

void* GeAlloc(size_t size) {
  if (!host::allocationAllowed()) return nullptr;
  return std::malloc(size ? size : 1);
}

void GeFree(void*& p) {
  std::free(p);
  p = nullptr;
}

void* BaseData::operator new(size_t size, const std::nothrow_t&) noexcept { return GeAlloc(size); }

void BaseData::operator delete(void* p) noexcept { GeFree(p); }

void BaseData::operator delete(void* p, const std::nothrow_t&) noexcept { GeFree(p); }
