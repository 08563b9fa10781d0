// Readable names for the cases of a parameterised test, taken from each
// case's own text, so a case keeps its name from build to build and the name
// says what the case is.
//
// Contract
// - CaseName turns a text into a test name: each run of ASCII letters and
//   digits becomes a word with its first letter in upper case, and every
//   other character only parts the words ("w2p0 of -5" gives "W2p0Of5").  A
//   text without a letter or a digit gives "Case".
// - ByWhat names a case by its `what` text:
//     INSTANTIATE_TEST_SUITE_P(Formatting, FormatTable, ValuesIn(CASES), qmtest::ByWhat());
//   GoogleTest stops the test program when two cases of one table get the
//   same name, so the texts of a table must stay apart once folded.
// - The test's name in ctest carries what the case prints as well
//   ("  # GetParam() = ..."): a case struct gives itself a PrintTo that
//   prints its text, or ctest shows the struct's bytes.
// - Header only; it uses nothing of the program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qmtest {

inline std::string CaseName(std::string_view text) {
  std::string name;
  bool wordStart = true;
  for (char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) {
      wordStart = true;
      continue;
    }
    name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    wordStart = false;
  }
  return name.empty() ? std::string("Case") : name;
}

struct ByWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.what);
  }
};

}  // namespace qmtest
