// One libFuzzer program per entry: MEMMERGE_FUZZ_ENTRY names the entry function.
#include <cstdio>
#include <cstdlib>

#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = memmerge::fuzz::MEMMERGE_FUZZ_ENTRY({data, size});
  if (!failure.empty()) {
    // A check that did not hold is a finding like a crash: libFuzzer keeps the input.
    std::fprintf(stderr, "memmerge fuzz check failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
