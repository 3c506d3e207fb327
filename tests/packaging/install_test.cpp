// The installed tree as a host's build sees it: installed into a fresh prefix,
// a small program builds against it through pkg-config and through CMake's
// find_package, and the installed converter finds its library by itself.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <duvizeziru/core/version.h>

#include "support/test_paths.h"

namespace {

// What the sanitizer builds add, so a host program can load the library.
std::string SanitizerFlags() {
  std::string list = ZE_TEST_SANITIZE;
  std::string flags;
  size_t start = 0;
  // The list "address,undefined" becomes " -fsanitize=address -fsanitize=undefined". Each flag
  // brings its own leading space, so the result can be appended straight to a command. The last
  // name has no comma after it and ends with the list; an empty list gives no flags.
  while (start < list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    flags += " -fsanitize=" + list.substr(start, end - start);
    start = end + 1;
  }
  return flags;
}

void WriteFile(const std::string& path, const std::string& text) {
  // The stream is closed when the function returns, so the text is on disk before a compiler is
  // started on it.
  std::ofstream out(path);
  out << text;
}

// Prints the version the loaded library reports beside the one compiled in from the headers, so a
// mismatch between the two fails the comparison with kExpectedOutput.
const char kHostProgram[] = R"(#include <duvizeziru/duvizeziru.h>
#include <stdio.h>
int main() {
  printf("%s %d.%d.%d\n", ZeGetVersionString(), DUVIZEZIRU_VERSION_MAJOR,
         DUVIZEZIRU_VERSION_MINOR, DUVIZEZIRU_VERSION_PATCH);
  return 0;
}
)";

// A C host sees only the C header and its includes, all installed.
const char kCHostProgram[] = R"(#include <duvizeziru/duvizeziru_c.h>
#include <stdio.h>
int main(void) {
  IZeDecoderInterface* none = ZeCreateDecoder(NULL);
  printf("%s %d.%d.%d %s\n", ZeGetVersionString(), DUVIZEZIRU_VERSION_MAJOR,
         DUVIZEZIRU_VERSION_MINOR, DUVIZEZIRU_VERSION_PATCH, none ? "" : ZeGetLastErrorUtf8());
  return 0;
}
)";

const char kHostProject[] = R"(cmake_minimum_required(VERSION 3.25)
project(ZeHost LANGUAGES CXX)
find_package(DuVizezIru 0.1 REQUIRED)
add_executable(host host.cpp)
target_link_libraries(host PRIVATE DuVizezIru::duvizeziru)
)";

// SetUp only records the status and output of the install. A test asserts s_status before it uses
// the tree, so a failed install is reported with its own log and not as a later build error.
class InstalledTree : public ::testing::Test {
protected:
  // ctest runs each test in a process of its own, at the same time as the
  // others: every test installs into a prefix of its own.
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    s_prefix = ZeTestOutputPath("installed-prefix-" + name);
    s_work = ZeTestOutputPath("installed-host-" + name);
    // Leftovers of an earlier run are removed first; otherwise a file that is no longer installed
    // could still satisfy a test.
    ZeRunCommand("rm -rf '" + s_prefix + "' '" + s_work + "' && mkdir -p '" + s_work + "'");
    s_log = ZeRunCommand(std::string("'") + ZE_CMAKE_COMMAND + "' --install '" + ZE_BUILD_ROOT +
                             "' --prefix '" + s_prefix + "' 2>&1",
                         &s_status);
    WriteFile(s_work + "/host.cpp", kHostProgram);
    WriteFile(s_work + "/host.c", kCHostProgram);
    WriteFile(s_work + "/CMakeLists.txt", kHostProject);
  }

  // Trailing newlines and spaces are cut so that callers can compare the whole answer exactly.
  // Error output is merged in, so a pkg-config failure shows its message in the failed comparison.
  static std::string PkgConfig(const std::string& args) {
    std::string out = ZeRunCommand("PKG_CONFIG_PATH='" + s_prefix + "/" + ZE_INSTALL_LIBDIR +
                                   "/pkgconfig' pkg-config " + args + " duvizeziru 2>&1");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

  static std::string s_prefix;
  static std::string s_work;
  static std::string s_log;
  static int s_status;
};

std::string InstalledTree::s_prefix;
std::string InstalledTree::s_work;
std::string InstalledTree::s_log;
int InstalledTree::s_status = -1;

const std::string kExpectedOutput = std::string(DUVIZEZIRU_VERSION_STRING) + " " +
                                    DUVIZEZIRU_VERSION_STRING + "\n";

TEST_F(InstalledTree, PkgConfigNamesThePrefixItWasInstalledTo) {
  ASSERT_EQ(s_status, 0) << s_log;
  EXPECT_EQ(PkgConfig("--variable=prefix"), s_prefix);
  EXPECT_EQ(PkgConfig("--modversion"), DUVIZEZIRU_VERSION_STRING);
  EXPECT_EQ(PkgConfig("--cflags"), "-I" + s_prefix + "/include");
  // The exact match also fails if the library's own dependencies appear among the flags a host has
  // to link with.
  EXPECT_EQ(PkgConfig("--libs"), "-L" + s_prefix + "/" + ZE_INSTALL_LIBDIR + " -lduvizeziru");
}

TEST_F(InstalledTree, HostProgramBuildsWithPkgConfig) {
  ASSERT_EQ(s_status, 0) << s_log;
  std::string program = s_work + "/host-pkg-config";
  int status = -1;
  // The shell runs the $(...) part before it starts the compiler, so pkg-config needs its own
  // PKG_CONFIG_PATH inside it. ZE_CXX_COMPILER is joined to the neighbouring text by literal
  // concatenation and must therefore be a string literal.
  std::string out = ZeRunCommand(
      "cd '" + s_work + "' && PKG_CONFIG_PATH='" + s_prefix + "/" + ZE_INSTALL_LIBDIR +
          "/pkgconfig' '" ZE_CXX_COMPILER "' -std=c++17" + SanitizerFlags() +
          " host.cpp -o '" + program + "' $(PKG_CONFIG_PATH='" + s_prefix + "/" +
          ZE_INSTALL_LIBDIR + "/pkgconfig' pkg-config --cflags --libs duvizeziru) 2>&1",
      &status);
  ASSERT_EQ(status, 0) << out;
  // The -L flag only helped the linker; the loader has to be told separately where the shared
  // library is.
  out = ZeRunCommand("LD_LIBRARY_PATH='" + s_prefix + "/" + ZE_INSTALL_LIBDIR + "' '" + program +
                         "' 2>&1",
                     &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, kExpectedOutput);
}

// With -Werror, a warning raised in the installed C header while it is compiled as C11 fails the
// build. The program also passes a null path to ZeCreateDecoder, so the expected line ends with
// the error text "no path given".
TEST_F(InstalledTree, CHostProgramBuildsWithPkgConfig) {
  ASSERT_EQ(s_status, 0) << s_log;
  std::string program = s_work + "/c-host-pkg-config";
  int status = -1;
  std::string out = ZeRunCommand(
      "cd '" + s_work + "' && '" ZE_C_COMPILER "' -std=c11 -Wall -Wextra -Werror" + SanitizerFlags() +
          " host.c -o '" + program + "' $(PKG_CONFIG_PATH='" + s_prefix + "/" + ZE_INSTALL_LIBDIR +
          "/pkgconfig' pkg-config --cflags --libs duvizeziru) 2>&1",
      &status);
  ASSERT_EQ(status, 0) << out;
  out = ZeRunCommand("LD_LIBRARY_PATH='" + s_prefix + "/" + ZE_INSTALL_LIBDIR + "' '" + program +
                         "' 2>&1",
                     &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, std::string(DUVIZEZIRU_VERSION_STRING) + " " + DUVIZEZIRU_VERSION_STRING +
                     " no path given\n");
}

TEST_F(InstalledTree, HostProjectBuildsWithFindPackage) {
  ASSERT_EQ(s_status, 0) << s_log;
  std::string build = s_work + "/cmake-build";
  int status = -1;
  // The build runs only if the configure step succeeded, and the one status covers both.
  std::string out = ZeRunCommand(
      std::string("'") + ZE_CMAKE_COMMAND + "' -S '" + s_work + "' -B '" + build +
          "' -G Ninja -DCMAKE_CXX_COMPILER='" ZE_CXX_COMPILER "' -DCMAKE_PREFIX_PATH='" +
          s_prefix + "' -DCMAKE_CXX_FLAGS='" + SanitizerFlags() + "' 2>&1 && '" +
          ZE_CMAKE_COMMAND + "' --build '" + build + "' 2>&1",
      &status);
  ASSERT_EQ(status, 0) << out;
  // The imported target carries the installed library's location.
  out = ZeRunCommand("'" + build + "/host' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, kExpectedOutput);
}

TEST_F(InstalledTree, ConverterFindsItsLibraryWithoutHelp) {
#ifndef ZE_TEST_HAS_CONVERTER
  GTEST_SKIP() << "the converter is not part of this build";
#endif
  ASSERT_EQ(s_status, 0) << s_log;
  std::string program = s_prefix + "/bin/duvizeziru";
  std::string dynamic = ZeRunCommand("readelf -d '" + program + "' 2>&1");
  EXPECT_NE(dynamic.find("(RUNPATH)"), std::string::npos) << dynamic;
  // The brackets are how readelf delimits the value, so this entry must be the whole run path.
  // With a library directory of "lib" it reads [$ORIGIN/../lib], which is relative to the program
  // and holds for whatever prefix is chosen.
  EXPECT_NE(dynamic.find("[$ORIGIN/../" + std::string(ZE_INSTALL_LIBDIR) + "]"),
            std::string::npos)
      << dynamic;
  // LD_LIBRARY_PATH is removed so that a value set for the test run cannot hide a broken run path.
  // The comparison stops after the prefix because the loader may print the rest unreduced, as in
  // bin/../lib.
  std::string resolved = ZeRunCommand("env -u LD_LIBRARY_PATH ldd '" + program + "' 2>&1");
  EXPECT_NE(resolved.find("libduvizeziru.so." + std::to_string(DUVIZEZIRU_VERSION_MAJOR) +
                          " => " + s_prefix + "/"),
            std::string::npos)
      << resolved;
  int status = -1;
  std::string out = ZeRunCommand("env -u LD_LIBRARY_PATH '" + program + "' profiles 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
}

}  // namespace
