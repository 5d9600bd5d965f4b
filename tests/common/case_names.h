// Names of parameterised cases, which gtest takes of letters, digits and '_' only.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// The name with every other character made '_'.
inline std::string caseName(std::string name) {
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Names each case after its parameter's `name`.
struct ByName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return caseName(info.param.name);
  }
};
