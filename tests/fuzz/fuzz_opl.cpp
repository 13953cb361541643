// The FM emulator's fast path against its original routine on any program of register
// writes (the records opl_diff.h describes): a sample that differs aborts, as a crash
// would, with both samples and where they part. An input runs for 50,000 samples at most,
// so that the fuzzer tries many (opl_diff's random programs run the long releases).
#include <cstdio>
#include <cstdlib>

#include "opl_diff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const opl_diff::Result r = opl_diff::run(data, size, 50'000);
  if (r.mismatch) {
    std::fprintf(stderr,
                 "fuzz_opl: sample %llu (in record %zu) is %d by the original routine, %d by the "
                 "fast path\n",
                 static_cast<unsigned long long>(r.at), r.record, r.original, r.fast);
    std::abort();
  }
  return 0;
}
