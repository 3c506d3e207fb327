// The converter on inputs and arguments at the edge: numbers too large for
// the library's times are refused before they are used. The real program on
// files made now by the ffmpeg CLI; outputs read back by ffprobe.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/test_paths.h"
#include "tools/converter_cli.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

// Times become whole 100 ns units: a number that does not fit is refused
// with a message naming the option, before any work.
TEST(ConverterLimits, HugeTimesAreRefused) {
  std::string source = ZeMakeFixture("limits_source.mp4",
                                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v mpeg4");
  std::string out = ZeTestOutputPath("limits_time.mp4");
  std::string png = ZeTestOutputPath("limits_time.png");
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"convert " + ZeQuote(source) + " " + ZeQuote(out) + " --start 1e300", "--start"},
      {"convert " + ZeQuote(source) + " " + ZeQuote(out) + " --duration 1e300", "--duration"},
      {"convert " + ZeQuote(source) + " " + ZeQuote(out) + " --start=-1e19", "--start"},
      {"snapshot " + ZeQuote(source) + " " + ZeQuote(png) + " --at 1e300", "--at"},
  };
  for (const Case& c : cases) {
    ZeRunCommand("rm -f " + ZeQuote(out) + " " + ZeQuote(png));
    ZeCliRun r = ZeRunConverter(c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find("option " + c.message + " wants a number of seconds up to"), std::string::npos)
        << c.args << "\n" << r.output;
    EXPECT_FALSE(exists(out) || exists(png)) << c.args;
  }
}
