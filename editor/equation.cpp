// The equation checker: tokens, operands and the order they may come in.
#include "editor/equation.h"

#include "settings/model.h"

int16_t equationPosition = 0;

namespace editor {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsOperator(int16_t cls) { return cls >= 0 && cls <= EQUATION_LAST_OPERATOR; }
bool IsFunction(int16_t cls) { return cls >= EQUATION_FIRST_FUNCTION && cls <= EQUATION_LAST_FUNCTION; }

// The value of the run of digits at the start of text; a run longer than any
// operand number is held at a value no operand accepts, so it cannot wrap
// round into a valid one.
int RunValue(std::string_view text) {
  constexpr int TOO_LARGE = 10000;
  int n = 0;
  for (size_t i = 0; i < text.size() && IsDigit(text[i]); ++i) {
    n = n * 10 + (text[i] - '0');
    if (n >= TOO_LARGE) return TOO_LARGE;
  }
  return n;
}

}  // namespace
}  // namespace editor

int16_t EquationOperand(std::string_view t) {
  using editor::IsDigit;
  if (t.empty()) return -1;
  const char first = t[0];
  const bool channel = IsDigit(first);
  if (!channel && first != 'C' && first != 'K' && first != 'M') return -1;
  // The two digits of the operand's number: t[0], t[1] for "NN", t[1], t[2]
  // for the letter forms.  Without both the operand is one character long.
  const size_t digitsAt = channel ? 0 : 1;
  if (t.size() < digitsAt + 2 || !IsDigit(t[digitsAt]) || !IsDigit(t[digitsAt + 1])) return 1;
  const int n = editor::RunValue(t.substr(digitsAt));
  if (channel) return n >= 1 && n <= 60 && (n <= generalSettings.channelCount || n >= 31) ? 2 : -1;
  if (first == 'M') return n >= 1 && n <= 60 ? 3 : -1;
  return n >= 1 && n <= 30 ? 3 : -1;
}

int16_t EquationToken(std::string_view text) {
  for (int16_t i = 0; i < EQUATION_TOKEN_COUNT; ++i) {
    const std::string_view token(EQUATION_TOKENS[i].token, EQUATION_TOKENS[i].length);
    if (text.substr(0, token.size()) == token) {
      equationPosition = static_cast<int16_t>(equationPosition + token.size());
      return i;
    }
  }
  if (!text.empty() && (text[0] == '(' || text[0] == ')')) {
    ++equationPosition;
    return text[0] == '(' ? EQUATION_OPEN : EQUATION_CLOSE;
  }
  const int16_t length = EquationOperand(text);
  if (length < 0) return -1;
  equationPosition = static_cast<int16_t>(equationPosition + length);
  return EQUATION_OPERAND;
}

int16_t EquationCheck(std::string_view equation) {
  using editor::IsFunction;
  using editor::IsOperator;
  // Only the text up to its terminator counts.
  equation = equation.substr(0, equation.find('\0'));
  equationPosition = 0;
  int depth = 0;
  int16_t prev = EquationToken(equation);
  if (prev == -1 || prev == EQUATION_CLOSE) return 0;
  if (prev == EQUATION_OPEN || IsFunction(prev)) depth = 1;
  while (static_cast<size_t>(equationPosition) < equation.size()) {
    const int16_t cur = EquationToken(equation.substr(equationPosition));
    if (cur == -1) return equationPosition;
    bool wrong = false;
    if (cur == EQUATION_OPEN) {
      ++depth;
      wrong = prev == EQUATION_CLOSE || prev == EQUATION_OPERAND || IsFunction(prev);
    } else if (cur == EQUATION_CLOSE) {
      --depth;
      // A ")" with no "(" open is refused where it stands, not balanced out
      // by a later "(".
      wrong = depth < 0 || IsOperator(prev) || IsFunction(prev) || prev == EQUATION_OPEN;
    } else if (cur == EQUATION_OPERAND) {
      wrong = prev == EQUATION_CLOSE || prev == EQUATION_OPERAND;
    } else if (IsOperator(cur)) {
      wrong = prev == EQUATION_OPEN || IsOperator(prev) || IsFunction(prev);
    } else {
      ++depth;
      wrong = prev == EQUATION_CLOSE || prev == EQUATION_OPERAND;
    }
    if (wrong) return equationPosition;
    prev = cur;
  }
  return depth != 0 ? equationPosition : -1;
}
