// A libFuzzer target: FUZZ_ENTRY names the entry (fuzz/entries.h) it feeds. An input that breaks
// a reader's rules aborts, so libFuzzer keeps it as a finding; a crash, a sanitizer report, a
// hang or unbounded memory are caught by libFuzzer itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::Outcome o = FUZZ_ENTRY(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!o.broken.empty()) {
    std::fprintf(stderr, "finding: %s\n", o.broken.c_str());
    std::abort();
  }
  return 0;
}
