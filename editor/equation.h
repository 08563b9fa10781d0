// The equation checker of the computation channels: the tokens the recorder
// knows, the operands it takes, and the grammar an equation must follow
// before the computation panel keeps it.
//
// Contract
// - EquationCheck takes an equation already in upper case and gives -1 when
//   the recorder would accept it, else the error position: the number of
//   characters consumed when the fault was seen (the position of an
//   unreadable text's first character, or the position just after a token
//   that stands in a wrong place).  The panel shows that position + 1.
// - EquationToken reads one token of the text at the scan position (the text
//   from there to its end): a class (an EQUATION_TOKENS index 0 to 26,
//   EQUATION_OPEN, EQUATION_CLOSE, EQUATION_OPERAND) or -1.  Unless it gives
//   -1 it advances equationPosition by the token's length.  It never reads
//   past the text's end.
// - EquationOperand gives the length of the operand at the start of the text
//   (1, 2 or 3) or -1.  Channel operands "NN" must be 1..60 and either at
//   most generalSettings.channelCount or a computation channel (31 and up);
//   "Mnn" 1..60; "Cnn" and "Knn" 1..30.  A long run of digits is taken as a
//   value too large for any of them.
// - equationPosition is program-wide, as the scan's one position.
#pragma once

#include <cstdint>
#include <string_view>

struct EquationTokenRow {
  const char* token;
  int16_t length;
};

inline constexpr int EQUATION_TOKEN_COUNT = 27;
// Tried in this order; 0..11 are operators, 12..26 functions (a function
// token includes its opening parenthesis).
inline constexpr EquationTokenRow EQUATION_TOKENS[EQUATION_TOKEN_COUNT] = {
    {"+", 1},         {"-", 1},         {"*", 1},         {"/", 1},         {".EQ.", 4},
    {".NE.", 4},      {".GT.", 4},      {".LT.", 4},      {"AND", 3},       {"OR", 2},
    {"NOT", 3},       {"XOR", 3},       {"SQR(", 4},      {"ABS(", 4},      {"LOG(", 4},
    {"EXP(", 4},      {"TLOG.MAX(", 9}, {"TLOG.MIN(", 9}, {"TLOG.AVE(", 9}, {"TLOG.SUM(", 9},
    {"TLOG.P-P(", 9}, {"CLOG.MAX(", 9}, {"CLOG.MIN(", 9}, {"CLOG.AVE(", 9}, {"CLOG.SUM(", 9},
    {"CLOG.P-P(", 9}, {"CLOG.SD(", 8},
};

inline constexpr int16_t EQUATION_LAST_OPERATOR = 11;
inline constexpr int16_t EQUATION_FIRST_FUNCTION = 12;
inline constexpr int16_t EQUATION_LAST_FUNCTION = 26;
inline constexpr int16_t EQUATION_OPEN = 28;     // "("
inline constexpr int16_t EQUATION_CLOSE = 29;    // ")"
inline constexpr int16_t EQUATION_OPERAND = 30;  // a channel, constant or other input

extern int16_t equationPosition;

int16_t EquationCheck(std::string_view equation);
int16_t EquationToken(std::string_view text);
int16_t EquationOperand(std::string_view text);
