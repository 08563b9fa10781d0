// Loader of the resource file: a line-oriented text of panels and menu bars.
#include "app/toolkit/resource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>

#include "app/toolkit/entry.h"

#ifndef QM_DATA_DIR
#error "QM_DATA_DIR must name the installed data directory (the build defines it)"
#endif
#ifndef QM_DATA_FROM_PROGRAM
#error "QM_DATA_FROM_PROGRAM must name the data directory relative to the installed programs"
#endif

namespace toolkit {

namespace {

// Keeping the quoted mark lets the parser tell the bare keyword end from the text "end": keywords
// and numbers are taken only from bare words, labels and titles only from quoted ones.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into bare words and double-quoted strings (with \" and \\).
// '#' outside a string starts a comment.  False on an unterminated string.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& fault) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t;
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          t.text += line[i++];
        } else if (d == '"') {
          closed = true;
          break;
        } else {
          t.text += d;
        }
      }
      if (!closed) {
        fault = "a text without its closing '\"'";
        return false;
      }
      tokens.push_back(std::move(t));
    } else {
      Token t;
      // A quote or '#' ends a word just as a blank does, so width"abc" gives two tokens. The first
      // character is known to be none of the stop characters, so each pass takes at least one and
      // the outer loop moves on.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '"' && line[i] != '#') {
        t.text += line[i++];
      }
      tokens.push_back(std::move(t));
    }
  }
  return true;
}

// The words of the file's control lines with the size each kind starts from. A width of 0 (ring,
// button, label) is a placeholder: the parser works it out from the texts unless the line gives a
// width. A kind added here also belongs in the error text of ControlLine.
const struct {
  const char* word;
  ControlKind kind;
  int16_t width, height;  // defaults
} KINDS[] = {
    {"text", ControlKind::Text, 20, 1},     {"integer", ControlKind::Integer, 8, 1},
    {"double", ControlKind::Double, 10, 1}, {"ring", ControlKind::Ring, 0, 1},
    {"switch", ControlKind::Switch, 3, 1},  {"button", ControlKind::Button, 0, 1},
    {"list", ControlKind::List, 30, 5},     {"chart", ControlKind::Chart, 60, 10},
    {"progress", ControlKind::Progress, 20, 1}, {"label", ControlKind::Label, 0, 1},
};

// A width taken from a text, kept within 16 bits so that a text far too
// long for any panel still fails the fit check instead of wrapping round.
int16_t Cells(int cells) { return static_cast<int16_t>(std::min(cells, 32767)); }

// A state machine fed one line at a time. The panel or bar being declared is built in panel_ or
// bar_ and moved into the resource at its 'end'. The first fault stops the parse, so a failed line
// need not undo what it has stored. A ring is the one control that spans lines: its checks wait in
// CloseRing until the next control line or the panel's 'end'.
class Parser {
 public:
  Parser(Resource& r, ResourceError& e) : resource_(r), error_(e) {}

  bool Run(std::string_view text) {
    size_t start = 0;
    // The test is <= so that an empty text, or one ending in a line feed, still yields a last,
    // empty line. For "a\n" the second pass has start 2 and end 2, finds no tokens and leaves
    // through the break.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      // Counted before the line is looked at, blank and comment lines included, so that a fault
      // names the line as an editor numbers it.
      ++line_;
      std::vector<Token> tokens;
      std::string fault;
      if (!Tokenize(text.substr(start, end - start), tokens, fault)) return Fail(fault);
      // Line reads t[0] without a test, so lines without tokens must be dropped here.
      if (!tokens.empty() && !Line(tokens)) return false;
      if (end == text.size()) break;
      start = end + 1;
    }
    // The text ran out inside a declaration. What was built so far is still in panel_ or bar_, not
    // in the resource, so accepting this would lose it silently.
    if (state_ == State::Panel) return Fail("'end' of panel " + std::to_string(panel_.number) +
                                            " before the end of the file");
    if (state_ == State::Bar) return Fail("'end' of menubar " + std::to_string(bar_.number) +
                                          " before the end of the file");
    return true;
  }

 private:
  enum class State { Top, Panel, Bar };

  // Returns false so that a check can end with "return Fail(...)". Each caller has to pass that
  // false on at once, or a later fault would overwrite the line and message of the first.
  bool Fail(const std::string& message) {
    error_.line = line_;
    error_.message = message;
    return false;
  }

  // Takes token i as a whole number within low..high, both included. A missing token is a fault
  // here, so callers may pass an index past the end. The bounds they give also make their later
  // casts to int16_t or int keep the value.
  bool Number(const std::vector<Token>& t, size_t i, const char* what, long low, long high,
              long& out) {
    if (i >= t.size() || t[i].quoted) return Fail(std::string("expected ") + what);
    auto v = WholeNumber(t[i].text);
    if (!v || *v < low || *v > high) {
      return Fail(std::string("expected ") + what + " from " + std::to_string(low) + " to " +
                  std::to_string(high) + ", not '" + t[i].text + "'");
    }
    out = *v;
    return true;
  }

  bool Text(const std::vector<Token>& t, size_t i, const char* what, std::string& out) {
    if (i >= t.size() || !t[i].quoted) return Fail(std::string("expected ") + what + " in quotes");
    out = t[i].text;
    return true;
  }

  bool Line(const std::vector<Token>& t) {
    // A quoted first token becomes the empty word, which matches no keyword; a quoted "end"
    // therefore does not close a panel but is refused as an unknown control kind.
    const std::string& word = t[0].quoted ? std::string() : t[0].text;
    switch (state_) {
      case State::Top:
        if (word == "panel") return PanelLine(t);
        if (word == "menubar") return BarLine(t);
        return Fail("expected 'panel' or 'menubar', not '" + t[0].text + "'");
      case State::Panel:
        if (word == "end") return EndPanel(t);
        if (word == "item") return RingItemLine(t);
        return ControlLine(t);
      case State::Bar:
        if (word == "end") return EndBar(t);
        if (word == "menu") return MenuLine(t);
        if (word == "item") return MenuItemLine(t);
        return Fail("expected 'menu', 'item' or 'end' in menubar " + std::to_string(bar_.number) +
                    ", not '" + t[0].text + "'");
    }
    return true;
  }

  // i is the index of the first token the line has no use for; a line with exactly i tokens
  // passes.
  bool NoMore(const std::vector<Token>& t, size_t i) {
    if (i < t.size()) return Fail("unexpected '" + t[i].text + "' at the end of the line");
    return true;
  }

  // panel NUMBER "TITLE" size COLSxROWS
  bool PanelLine(const std::vector<Token>& t) {
    long number = 0;
    if (!Number(t, 1, "a panel number", 0, 32767, number)) return false;
    panel_ = PanelTemplate{};
    panel_.number = static_cast<int16_t>(number);
    // Compares with the finished panels only, which is enough: a panel line is accepted only in
    // the Top state, when no other panel is half built.
    if (resource_.FindPanel(panel_.number)) {
      return Fail("panel " + std::to_string(number) + " is declared twice");
    }
    if (!Text(t, 2, "the panel's title", panel_.title)) return false;
    if (t.size() < 4 || t[3].quoted || t[3].text != "size") return Fail("expected 'size COLSxROWS'");
    if (t.size() < 5 || t[4].quoted) return Fail("expected the size as COLSxROWS, e.g. 60x20");
    const std::string& sz = t[4].text;
    // Split at the first 'x': 60x20 gives 60 and 20. With 60x20x5 the second part is "20x5", which
    // is not a whole number, so the size is refused.
    size_t x = sz.find('x');
    auto cols = x == std::string::npos ? std::nullopt : WholeNumber(sz.substr(0, x));
    auto rows = x == std::string::npos ? std::nullopt : WholeNumber(sz.substr(x + 1));
    if (!cols || !rows) return Fail("expected the size as COLSxROWS, not '" + sz + "'");
    // Checked as long values, before the casts below. The least size, 3x3, leaves one cell inside
    // the border.
    if (*cols < 3 || *rows < 3 || *cols > PANEL_MAX_COLUMNS || *rows > PANEL_MAX_ROWS) {
      return Fail("panel " + std::to_string(number) + " of size " + sz + " does not fit " +
                  std::to_string(SCREEN_COLUMNS) + "x" + std::to_string(SCREEN_ROWS) +
                  " with the key-hint line (at least 3x3, at most " + std::to_string(PANEL_MAX_COLUMNS) + "x" +
                  std::to_string(PANEL_MAX_ROWS) + " with its border)");
    }
    // The border takes one column on each side: a panel 60 wide has room for a title of 58 cells.
    if (TextCells(panel_.title) > *cols - 2) {
      return Fail("the title of panel " + std::to_string(number) + " is wider than the panel");
    }
    panel_.cols = static_cast<int16_t>(*cols);
    panel_.rows = static_cast<int16_t>(*rows);
    if (!NoMore(t, 5)) return false;
    state_ = State::Panel;
    return true;
  }

  // KIND NUMBER "LABEL" at COL,ROW [width N] [height N] [value V] [dimmed]
  bool ControlLine(const std::vector<Token>& t) {
    // This line ends the ring before it, if there is one. It must come first: ringValue_,
    // ringLine_ and ringWidthGiven_ hold the data of one ring only and may be overwritten below,
    // and the new control takes the ring's place at the back of the list.
    if (!CloseRing()) return false;
    const auto* kind = std::find_if(std::begin(KINDS), std::end(KINDS), [&](const auto& k) {
      return !t[0].quoted && t[0].text == k.word;
    });
    if (kind == std::end(KINDS)) {
      return Fail("expected a control kind (text, integer, double, ring, switch, button, list, "
                  "chart, progress, label), 'item' or 'end', not '" + t[0].text + "'");
    }
    Control c;
    c.kind = kind->kind;
    long number = 0;
    if (!Number(t, 1, "a control number", 0, 32767, number)) return false;
    c.number = static_cast<int16_t>(number);
    // Numbers need to be unique only within their panel, since a control is looked up by number in
    // its own panel.
    if (panel_.controls.end() != std::find_if(panel_.controls.begin(), panel_.controls.end(),
                                              [&](const Control& o) { return o.number == c.number; })) {
      return Fail("control " + std::to_string(number) + " appears twice in panel " +
                  std::to_string(panel_.number));
    }
    if (!Text(t, 2, "the control's label", c.label)) return false;
    c.width = kind->width;
    c.height = kind->height;
    bool at = false, widthGiven = false;
    const Token* value = nullptr;
    // The options may stand in any order, and a repeated one replaces the earlier. An option with
    // an argument steps i over it. An option that does not belong to the control's kind, such as
    // length on a ring, falls through to the refusal at the end.
    for (size_t i = 3; i < t.size(); ++i) {
      const std::string& w = t[i].quoted ? std::string() : t[i].text;
      if (w == "at") {
        if (i + 1 >= t.size() || t[i + 1].quoted) return Fail("expected COL,ROW after 'at'");
        const std::string& pos = t[++i].text;
        size_t comma = pos.find(',');
        auto col = comma == std::string::npos ? std::nullopt : WholeNumber(pos.substr(0, comma));
        auto row = comma == std::string::npos ? std::nullopt : WholeNumber(pos.substr(comma + 1));
        // The position counts from 0 inside the border. The limit of 99 only keeps the numbers
        // small; whether the control really fits is decided by CheckFits.
        if (!col || !row || *col < 0 || *row < 0 || *col > 99 || *row > 99) {
          return Fail("expected the position as COL,ROW, not '" + pos + "'");
        }
        c.col = static_cast<int16_t>(*col);
        c.row = static_cast<int16_t>(*row);
        at = true;
      } else if (w == "width" || w == "height") {
        long n = 0;
        if (!Number(t, ++i, w == "width" ? "a width" : "a height", 1, 80, n)) return false;
        (w == "width" ? c.width : c.height) = static_cast<int16_t>(n);
        if (w == "width") widthGiven = true;
      } else if (w == "length" && c.kind == ControlKind::Text) {
        long n = 0;
        if (!Number(t, ++i, "the text's length", 1, 255, n)) return false;
        c.length = static_cast<int16_t>(n);
      } else if (w == "traces" && c.kind == ControlKind::Chart) {
        long n = 0;
        if (!Number(t, ++i, "the number of traces", 1, 8, n)) return false;
        c.traces = static_cast<int16_t>(n);
      } else if (w == "points" && c.kind == ControlKind::Chart) {
        // The newest N points span the chart's width: the x axis runs 0 .. N - 1.
        long n = 0;
        if (!Number(t, ++i, "the number of points across the chart", 2, static_cast<long>(CHART_HISTORY), n)) {
          return false;
        }
        // With points 500 the axis runs from 0 to 499. The least count of 2 keeps xMax above xMin.
        c.xMin = 0;
        c.xMax = static_cast<double>(n - 1);
      } else if (w == "time" && c.kind == ControlKind::Chart) {
        c.timeAxis = true;
      } else if (w == "keys" && c.kind == ControlKind::Chart) {
        c.takesKeys = true;
      } else if (w == "value") {
        if (++i >= t.size()) return Fail("expected the initial value after 'value'");
        // Points into t, which outlives this function's use of it. A ring's value is needed after
        // this line is gone and is therefore copied below.
        value = &t[i];
      } else if (w == "dimmed") {
        c.enabled = false;
      } else if (w == "escape" && c.kind == ControlKind::Button) {
        // One button per panel at most may answer Esc, so that the key has a single meaning. The
        // new control is not in the list yet, so it is not compared with itself.
        for (const Control& other : panel_.controls) {
          if (other.escape) {
            return Fail("panel " + std::to_string(panel_.number) + " has a button Esc presses already (" +
                        std::to_string(other.number) + ")");
          }
        }
        c.escape = true;
      } else if (w == "interrupt" && c.kind == ControlKind::Button) {
        for (const Control& other : panel_.controls) {
          if (other.interrupt) {
            return Fail("panel " + std::to_string(panel_.number) + " has a button Ctrl-C presses already (" +
                        std::to_string(other.number) + ")");
          }
        }
        c.interrupt = true;
      } else if (w == "enter" && c.kind == ControlKind::List) {
        long n = 0;
        if (!Number(t, ++i, "the number of the button Enter presses", 0, 32767, n)) return false;
        // Only the number is kept here, because the button may be declared further down; EndPanel
        // checks that it exists.
        c.enter = static_cast<int16_t>(n);
      } else {
        return Fail("expected 'at', 'width', 'length', 'height', 'value', 'dimmed', on a button 'escape' or "
                    "'interrupt', on a list 'enter', not '" +
                    t[i].text + "'");
      }
    }
    if (!at) return Fail("expected the control's position 'at COL,ROW'");
    // Judged after the loop, as length may come before width. The default width counts too:
    // "length 10" on a text without a width is refused, because the text is 20 wide.
    if (c.length > 0 && c.length < c.width) return Fail("a text's length must be at least its width");
    // Four cells beyond the label: a button "Save" becomes 8 wide. A width given in the file is
    // left alone, even if it is narrower than the label.
    if (c.kind == ControlKind::Button && !widthGiven) c.width = Cells(TextCells(c.label) + 4);
    if (c.kind == ControlKind::Label && !widthGiven) c.width = Cells(TextCells(c.label));
    if (c.kind == ControlKind::Ring) ringWidthGiven_ = widthGiven;
    if (value && !InitialValue(c, *value)) return false;
    if (c.kind == ControlKind::Ring) {
      // Kept as a copy for CloseRing, together with the line number, since the items that the
      // index selects from have not been read yet. A ring without a value clears what an earlier
      // ring left.
      ringValue_ = value ? std::optional<Token>(*value) : std::nullopt;
      ringLine_ = line_;
    }
    panel_.controls.push_back(std::move(c));
    // A ring's width may depend on its items, so its fit check waits for CloseRing. The control is
    // read from the list because c has been moved from.
    if (panel_.controls.back().kind != ControlKind::Ring) return CheckFits(panel_.controls.back());
    return true;
  }

  bool InitialValue(Control& c, const Token& v) {
    switch (c.kind) {
      case ControlKind::Text:
      case ControlKind::Label:
        if (!v.quoted) return Fail("expected the initial text in quotes");
        c.text = v.text;
        return true;
      case ControlKind::Integer:
      case ControlKind::Progress:
      case ControlKind::Switch: {
        auto n = v.quoted ? std::nullopt : WholeNumber(v.text);
        // WholeNumber gives a long, so the range is checked before the cast to int. The limits are
        // symmetric: -2147483648 is refused.
        if (!n || *n < -2147483647L || *n > 2147483647L) return Fail("expected an integer value, not '" + v.text + "'");
        if (c.kind == ControlKind::Switch && *n != 0 && *n != 1) return Fail("a switch takes the value 0 or 1");
        c.intValue = static_cast<int>(*n);
        return true;
      }
      case ControlKind::Double: {
        auto d = v.quoted ? std::nullopt : RealNumber(v.text);
        if (!d) return Fail("expected a number value, not '" + v.text + "'");
        c.doubleValue = *d;
        return true;
      }
      case ControlKind::Ring:
        // Only the form is checked here. CloseRing relies on it when it reads the number again
        // without testing the result.
        if (v.quoted || !WholeNumber(v.text)) return Fail("a ring's value is the index of its selected item");
        return true;  // checked once the items are known
      default:
        return Fail("this kind of control takes no initial value");
    }
  }

  // item "LABEL" VALUE, after a ring
  bool RingItemLine(const std::vector<Token>& t) {
    // Items go to the last control of the panel, so the ring must still be that one; after any
    // other control line an item has no owner.
    if (panel_.controls.empty() || panel_.controls.back().kind != ControlKind::Ring) {
      return Fail("'item' outside a ring: a ring item follows its ring's line");
    }
    RingItem item;
    if (!Text(t, 1, "the item's label", item.label)) return false;
    long value = 0;
    if (!Number(t, 2, "the item's integer value", -2147483647L, 2147483647L, value)) return false;
    item.value = static_cast<int>(value);
    if (!NoMore(t, 3)) return false;
    panel_.controls.back().items.push_back(std::move(item));
    return true;
  }

  // Finishes the ring that the previous lines declared: items, initial index, fit.
  bool CloseRing() {
    // Does nothing unless the last control is a ring, so callers need not know what came before.
    if (panel_.controls.empty() || panel_.controls.back().kind != ControlKind::Ring) return true;
    Control& ring = panel_.controls.back();
    // ringClosed_ holds the number of controls there were when a ring was last closed. Within a
    // panel the list only grows, so an equal count means this same ring.
    if (ring.kind != ControlKind::Ring || ringClosed_ == panel_.controls.size()) return true;
    ringClosed_ = panel_.controls.size();
    int saved = line_;
    // Faults found here belong to the ring, not to the line that happened to end it, so they are
    // reported at the ring's own line. The current line number is put back once the ring has
    // passed.
    line_ = ringLine_;
    if (ring.items.empty()) return Fail("ring " + std::to_string(ring.number) + " has no items");
    if (ringValue_) {
      long index = *WholeNumber(ringValue_->text);
      // The value is an index from 0, not an item's value: a ring with 3 items takes 0 to 2.
      if (index < 0 || index >= static_cast<long>(ring.items.size())) {
        return Fail("ring " + std::to_string(ring.number) + " has no item " + std::to_string(index));
      }
      ring.intValue = static_cast<int>(index);
    }
    if (!ringWidthGiven_) {
      // The widest label plus 2 cells: items "Off" and "Auto" give 4 + 2 = 6. Starting from 1
      // makes the least width 3, even when the labels are empty.
      int w = 1;
      for (const auto& item : ring.items) w = std::max(w, TextCells(item.label));
      ring.width = Cells(w + 2);
    }
    if (!CheckFits(ring)) return false;
    line_ = saved;
    return true;
  }

  // The room is the panel less its border: 58x18 in a 60x20 panel. There a control with a
  // footprint 8 wide fits at column 50 (50 + 8 = 58) but not at 51. Overlap between controls is
  // not checked.
  bool CheckFits(const Control& c) {
    int cols = panel_.cols - 2, rows = panel_.rows - 2;
    if (c.col + ControlFootprintWidth(c) > cols || c.row + ControlFootprintHeight(c) > rows) {
      return Fail("control " + std::to_string(c.number) + " does not fit inside panel " +
                  std::to_string(panel_.number) + " (" + std::to_string(ControlFootprintWidth(c)) +
                  "x" + std::to_string(ControlFootprintHeight(c)) + " at " + std::to_string(c.col) +
                  "," + std::to_string(c.row) + ", room " + std::to_string(cols) + "x" +
                  std::to_string(rows) + ")");
    }
    return true;
  }

  bool EndPanel(const std::vector<Token>& t) {
    // The panel's last ring has no control line after it to close it, so it is closed here, before
    // the panel is stored.
    if (!NoMore(t, 1) || !CloseRing()) return false;
    for (const Control& list : panel_.controls) {
      // A negative number means that no button was named. The search below also requires the kind,
      // so naming the number of a control that is not a button is refused.
      if (list.enter < 0) continue;
      const auto button = std::find_if(panel_.controls.begin(), panel_.controls.end(), [&](const Control& c) {
        return c.number == list.enter && c.kind == ControlKind::Button;
      });
      if (button == panel_.controls.end()) {
        return Fail("list " + std::to_string(list.number) + " of panel " + std::to_string(panel_.number) +
                    ": Enter presses button " + std::to_string(list.enter) + ", which the panel does not have");
      }
    }
    resource_.panels.push_back(std::move(panel_));
    panel_ = PanelTemplate{};
    // Without this reset, a ring that is the second control here would make a ring in second place
    // of the next panel look closed already, and that one would go unchecked and without its
    // width.
    ringClosed_ = 0;
    state_ = State::Top;
    return true;
  }

  // menubar NUMBER
  bool BarLine(const std::vector<Token>& t) {
    long number = 0;
    if (!Number(t, 1, "a menu bar number", 0, 32767, number) || !NoMore(t, 2)) return false;
    bar_ = MenuBar{};
    bar_.number = static_cast<int16_t>(number);
    if (resource_.FindMenuBar(bar_.number)) {
      return Fail("menubar " + std::to_string(number) + " is declared twice");
    }
    // Uniqueness holds within one bar, so two bars may use the same numbers.
    barNumbers_.clear();
    state_ = State::Bar;
    return true;
  }

  bool NewBarNumber(long number) {
    // Menus and items share one set: an item may not take the number of a menu, nor of an item in
    // another menu of the bar.
    if (!barNumbers_.insert(number).second) {
      return Fail("number " + std::to_string(number) + " is used twice in menubar " +
                  std::to_string(bar_.number));
    }
    return true;
  }

  // NUMBER "LABEL" [dimmed]: the words of a menu line and of an item line
  // after the keyword; the number is new in the bar.
  bool BarEntry(const std::vector<Token>& t, const char* numberWhat, const char* labelWhat, int16_t& number,
                std::string& label, bool& enabled) {
    long n = 0;
    if (!Number(t, 1, numberWhat, 0, 32767, n) || !NewBarNumber(n)) return false;
    number = static_cast<int16_t>(n);
    if (!Text(t, 2, labelWhat, label)) return false;
    // The only optional word of the line. It counts only when bare; a quoted "dimmed" is left for
    // NoMore to refuse.
    size_t i = 3;
    if (i < t.size() && !t[i].quoted && t[i].text == "dimmed") {
      enabled = false;
      ++i;
    }
    return NoMore(t, i);
  }

  // menu NUMBER "LABEL" [dimmed]
  bool MenuLine(const std::vector<Token>& t) {
    Menu menu;
    if (!BarEntry(t, "the menu's number", "the menu's label", menu.number, menu.label, menu.enabled)) return false;
    bar_.menus.push_back(std::move(menu));
    int width = 0;
    // Each menu takes its label plus 2 cells: "File" and "View" need 6 + 6 = 12. The new menu is
    // already in the list, so the sum includes it.
    for (const auto& m : bar_.menus) width += TextCells(m.label) + 2;
    if (width > SCREEN_COLUMNS) return Fail("the menus of menubar " + std::to_string(bar_.number) + " are wider than the screen");
    return true;
  }

  // item NUMBER "LABEL" [dimmed]
  bool MenuItemLine(const std::vector<Token>& t) {
    if (bar_.menus.empty()) return Fail("'item' before the first 'menu' of menubar " + std::to_string(bar_.number));
    MenuItem item;
    if (!BarEntry(t, "the item's event number", "the item's label", item.number, item.label, item.enabled)) {
      return false;
    }
    if (TextCells(item.label) > SCREEN_COLUMNS - 4) return Fail("the item's label is wider than the screen");
    // Tested before the item is added, so a menu may hold exactly MENU_MAX_ITEMS items.
    if (bar_.menus.back().items.size() >= static_cast<size_t>(MENU_MAX_ITEMS)) {
      return Fail("menu '" + bar_.menus.back().label + "' has more items than fit the screen");
    }
    bar_.menus.back().items.push_back(std::move(item));
    return true;
  }

  bool EndBar(const std::vector<Token>& t) {
    if (!NoMore(t, 1)) return false;
    // A bar needs at least one menu, but a menu without items is accepted.
    if (bar_.menus.empty()) return Fail("menubar " + std::to_string(bar_.number) + " has no menus");
    resource_.menuBars.push_back(std::move(bar_));
    bar_ = MenuBar{};
    state_ = State::Top;
    return true;
  }

  Resource& resource_;
  ResourceError& error_;
  // Counts from 1; 0 only before the first line is read.
  int line_ = 0;
  State state_ = State::Top;
  PanelTemplate panel_;
  MenuBar bar_;
  std::set<long> barNumbers_;
  std::optional<Token> ringValue_;
  int ringLine_ = 0;
  bool ringWidthGiven_ = false;
  size_t ringClosed_ = 0;
};

// Reads the link Linux keeps to the running program, so the result does not depend on the current
// directory. Empty when the link cannot be read; FindResourceFile then leaves out the places that
// build on it.
std::string ExecutableDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

// A resource file as read: where, its size and time, its bytes, and the
// parse of those bytes once there is one.
struct ResourceFileState {
  std::string path;
  // No file has this size, so a fresh state does not pass for one that was read.
  off_t size = -1;
  timespec modified{};
  std::string bytes;
  // Set only in the state LoadResourceFile keeps; the state of a fresh read has none until its
  // bytes are parsed.
  std::shared_ptr<const Resource> parse;
};

// Reads the whole file, its size and time taken from the same descriptor.
bool ReadResourceFile(const std::string& path, ResourceFileState& state) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok) {
    state.path = path;
    state.size = st.st_size;
    state.modified = st.st_mtim;
    state.bytes.clear();
    // The size only saves reallocation. The loop reads until end of file, whatever length fstat
    // gave.
    state.bytes.reserve(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0));
    char chunk[16384];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) {
        state.bytes.append(chunk, static_cast<size_t>(n));
      } else if (n == 0) {
        // A read of 0 bytes is the end of the file. A read interrupted by a signal (EINTR) is
        // tried again; any other error makes the whole read fail.
        break;
      } else if (errno != EINTR) {
        ok = false;
        break;
      }
    }
  }
  ::close(fd);
  return ok;
}

// Whether two reads found the same file with the same size, time and bytes.
bool SameFile(const ResourceFileState& a, const ResourceFileState& b) {
  // Size and time alone can miss a file rewritten at the same length within one tick of the clock,
  // so the bytes are compared too. They come last, so that the cheap tests decide first.
  return a.path == b.path && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec && a.bytes == b.bytes;
}

}  // namespace

// The pointer leads into the panels vector: it holds only while the resource lives and no panel is
// added. Null when the number is not there.
const PanelTemplate* Resource::FindPanel(int16_t number) const {
  for (const auto& p : panels) {
    if (p.number == number) return &p;
  }
  return nullptr;
}

const MenuBar* Resource::FindMenuBar(int16_t number) const {
  for (const auto& b : menuBars) {
    if (b.number == number) return &b;
  }
  return nullptr;
}

int TextCells(std::string_view text) {
  int n = 0;
  for (unsigned char c : text) {
    // Counts the bytes that start a UTF-8 character and skips the continuation bytes (binary
    // 10xxxxxx): "Größe" has 7 bytes and gives 5. Each character counts as one cell, so a wide
    // character would be measured too narrow.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

int ControlFootprintWidth(const Control& c) {
  switch (c.kind) {
    case ControlKind::Button:
    case ControlKind::Label:
    case ControlKind::List:
    case ControlKind::Chart:
      return c.width;
    default:
      // For these kinds the label stands beside the field with one cell between: label "Name" and
      // width 20 take 4 + 1 + 20 = 25. For the kinds above, the width alone is the footprint.
      return (c.label.empty() ? 0 : TextCells(c.label) + 1) + c.width;
  }
}

int ControlFootprintHeight(const Control& c) {
  // A height given for another kind is accepted by the parser but does not count for the fit.
  return c.kind == ControlKind::List || c.kind == ControlKind::Chart ? c.height : 1;
}

bool ParseResource(std::string_view text, Resource& resource, ResourceError& error) {
  // Built aside and moved out only on success, so after a failure the caller's resource is as it
  // was and only error has changed.
  Resource parsed;
  error = ResourceError{};
  Parser parser(parsed, error);
  if (!parser.Run(text)) return false;
  resource = std::move(parsed);
  return true;
}

std::string FindResourceFile(const std::string& fileName) {
  namespace fs = std::filesystem;
  if (fileName.empty()) return {};
  // A name with a slash is taken as a path and returned without looking whether it exists; a wrong
  // one shows up when LoadResourceFile tries to read it.
  if (fileName.find('/') != std::string::npos) return fileName;
  std::error_code ec;
  // The order is the precedence: a file in the current directory hides the one beside the program,
  // and both hide the installed ones.
  std::vector<fs::path> places = {fs::path(fileName)};
  std::string exeDir = ExecutableDirectory();
  if (!exeDir.empty()) {
    places.push_back(fs::path(exeDir) / fileName);
    // The data directory of the prefix the program is installed in, wherever
    // that prefix is (a package, a temporary prefix).
    places.push_back(fs::path(exeDir) / QM_DATA_FROM_PROGRAM / fileName);
  }
  places.push_back(fs::path(QM_DATA_DIR) / fileName);
  for (const auto& p : places) {
    // The form with an error code does not throw: a place that cannot be examined counts as one
    // without the file, and the search goes on.
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

std::shared_ptr<const Resource> LoadResourceFile(const std::string& fileName, ResourceError& error) {
  error = ResourceError{};
  std::string path = FindResourceFile(fileName);
  if (path.empty()) {
    error.message = fileName + " not found in the current directory, beside the program, in " QM_DATA_FROM_PROGRAM
                               " from it or in " QM_DATA_DIR;
    return nullptr;
  }
  ResourceFileState state;
  if (!ReadResourceFile(path, state)) {
    error.message = path + ": cannot be read";
    return nullptr;
  }
  // Every panel open asks for the file; it is parsed again only when it is
  // another file or has changed since the last parse.
  static ResourceFileState last;
  // The file is still read in full on each call; what is saved is the parse. Callers that load an
  // unchanged file share one Resource, which is why it is handed out const.
  if (last.parse && SameFile(state, last)) return last.parse;
  auto parsed = std::make_shared<Resource>();
  // On a fault the kept state is left alone, but the old parse is not given out in place of the
  // changed file: the call fails until the file parses or is again as it was.
  if (!ParseResource(state.bytes, *parsed, error)) {
    error.message = path + ":" + std::to_string(error.line) + ": " + error.message;
    return nullptr;
  }
  state.parse = std::move(parsed);
  // The earlier parse is only released here, not destroyed under its users: whoever still holds
  // its pointer keeps it alive.
  last = std::move(state);
  return last.parse;
}

}  // namespace toolkit
