// The equation checker: the grammar, the operands against the channel
// count, and the error positions the operator is shown.
#include "editor/equation.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/model.h"

namespace {

struct Case {
  const char* equation;
  int16_t channelCount;
  int16_t result;  // -1 accepted, else the error position (shown + 1)
};

TEST(EquationCheck, AcceptsTheGrammarAndGivesTheErrorPosition) {
  const Case cases[] = {
      {"01+02", 30, -1},
      {"(01+02)*C05", 30, -1},
      {"SQR(01)", 30, -1},
      {"K01/M45", 30, -1},
      {"CLOG.MAX(01-05)", 30, -1},
      {"TLOG.P-P(01).GT.K30", 30, -1},
      {"CLOG.SD(31)", 30, -1},
      {"NOT(01)XOR02", 30, -1},
      {"01*2", 30, -1},  // a single digit is a one-character operand
      {"01+", 30, -1},   // nothing is required of the last token
      {"", 30, 0},
      {")01", 30, 0},
      {"C31", 30, 0},
      {"M61", 30, 0},
      {"00", 30, 0},
      {"01 +02", 30, 2},
      {"01+*02", 30, 4},
      {"SQR()", 30, 5},
      {"SQR((01))", 30, 5},
      {"(01+02", 30, 6},
      {"(01+02))", 30, 8},
      {"0102", 30, 0},    // one run of digits: 102, no channel
      {"(01)02", 30, 6},  // an operand right after ")"
      {"12", 10, 0},
      {"45", 10, -1},
      {"10", 10, -1},
      {"11", 10, 0},
      // A ")" with nothing open is refused where it stands, even when a
      // later "(" would balance the count.
      {"01)+(02", 30, 3},
      // A long run of digits is never taken as a small number that has
      // wrapped round.
      {"65537", 30, 0},
      {"K65537", 30, 0},
      {"M4294967297", 30, 0},
      {"01+C65537", 30, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.equation + "\" with " + std::to_string(c.channelCount) + " channels");
    generalSettings.channelCount = c.channelCount;
    EXPECT_EQ(EquationCheck(c.equation), c.result);
  }
}

TEST(EquationToken, ReadsTokensInTableOrderAndStopsAtTheTextsEnd) {
  generalSettings.channelCount = 30;
  struct Token {
    std::string text;
    int16_t cls;
    int16_t advance;
  };
  const Token tokens[] = {
      {".EQ.01", 4, 4},     {"OR01", 9, 2},   {"CLOG.SD(01)", 26, 8}, {"(", EQUATION_OPEN, 1},
      {")", EQUATION_CLOSE, 1}, {"K12", EQUATION_OPERAND, 3}, {"C", EQUATION_OPERAND, 1},
      {"7", EQUATION_OPERAND, 1}, {" ", -1, 0},   {"X", -1, 0},
      // A token cut by the text's end is not that token.
      {"SQR", -1, 0}, {".EQ", -1, 0}, {"CLOG.SD", EQUATION_OPERAND, 1},
  };
  for (const Token& t : tokens) {
    SCOPED_TRACE(t.text);
    equationPosition = 5;
    // The view ends where the text ends; the bytes after it must not count.
    const std::string padded = t.text + "(01)";
    EXPECT_EQ(EquationToken(std::string_view(padded.data(), t.text.size())), t.cls);
    EXPECT_EQ(equationPosition, 5 + t.advance);
  }
}

}  // namespace
