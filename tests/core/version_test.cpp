// The version a host sees in the headers, in the loaded library and in the
// build's own project version are one and the same.
#include <gtest/gtest.h>

#include <string>

#include <duvizeziru/core/version.h>

namespace {

TEST(Version, MacrosFollowTheProjectVersion) {
  EXPECT_EQ(DUVIZEZIRU_VERSION_MAJOR, ZE_PROJECT_VERSION_MAJOR);
  EXPECT_EQ(DUVIZEZIRU_VERSION_MINOR, ZE_PROJECT_VERSION_MINOR);
  EXPECT_EQ(DUVIZEZIRU_VERSION_PATCH, ZE_PROJECT_VERSION_PATCH);
  EXPECT_STREQ(DUVIZEZIRU_VERSION_STRING, ZE_PROJECT_VERSION);
  std::string fromNumbers = std::to_string(DUVIZEZIRU_VERSION_MAJOR) + "." +
                            std::to_string(DUVIZEZIRU_VERSION_MINOR) + "." +
                            std::to_string(DUVIZEZIRU_VERSION_PATCH);
  EXPECT_EQ(fromNumbers, DUVIZEZIRU_VERSION_STRING);
}

TEST(Version, TheLibraryReportsTheVersionItWasBuiltAs) {
  ASSERT_NE(ZeGetVersionString(), nullptr);
  EXPECT_STREQ(ZeGetVersionString(), ZE_PROJECT_VERSION);
}

}  // namespace
