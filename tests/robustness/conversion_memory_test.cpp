// Converting the same file again and again in one process must not make it
// grow: every decoder, muxer, encoder and frame pool of a conversion is gone
// when it ends.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <fstream>

#include "robustness/pipeline.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedAllocator = true;
#else
constexpr bool kSanitizedAllocator = false;
#endif
#else
constexpr bool kSanitizedAllocator = false;
#endif

long long ResidentBytes() {
  // What the allocator holds free goes back first, so only live memory counts.
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(ConversionMemory, TenConversionsInOneProcessLeaveNoGrowth) {
  if (kSanitizedAllocator)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine; LeakSanitizer checks leaks there";
  ZeInitialiduVizezIru();
  std::string source = ZeTestDataPath("demo-sample.mkv");
  std::string out = ZeTestOutputPath("memory.mpg");
  // The first conversion loads codecs, fonts and FFmpeg's tables once.
  ASSERT_TRUE(ZeConvertInProcess(source, out).finished);
  long long afterFirst = ResidentBytes();
  long long largest = afterFirst;
  for (int i = 1; i < 10; ++i) {
    ZePipelineResult r = ZeConvertInProcess(source, out);
    ASSERT_TRUE(r.finished);
    largest = std::max(largest, ResidentBytes());
  }
  long long afterTenth = ResidentBytes();
  // One conversion of this clip holds far more than this at its peak (frame
  // pools, encoders): a leak of any of them per conversion shows.
  const long long kSlack = 4 << 20;
  EXPECT_LT(afterTenth - afterFirst, kSlack) << "after the first: " << afterFirst << " bytes, after the tenth: "
                                            << afterTenth << ", largest between: " << largest;
}

}  // namespace
