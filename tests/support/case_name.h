// Names for the cases of value-parameterised tests. ctest lists every case
// by the name its generator gives, so a name must read well and be the same
// in every build (gtest's own fallback prints the case's bytes).
#pragma once

#include <gtest/gtest.h>

#include <string>

// text as a test name: letters and digits stay, anything else becomes '_'
// ("codecs/ac3_51.ac3" -> "codecs_ac3_51_ac3"); an empty text is "none".
std::string ZeCaseName(const std::string& text);

// The generator for a table whose rows carry a `name`.
struct ZeNameOfCase {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return ZeCaseName(info.param.name);
  }
};

// The generator for cases that are texts themselves (file names, profiles).
struct ZeNameOfText {
  template <class Text>
  std::string operator()(const ::testing::TestParamInfo<Text>& info) const {
    return ZeCaseName(info.param);
  }
};
