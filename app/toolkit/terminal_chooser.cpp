/*
 * Runs a file selection dialog, one key at a time. Load lists the current directory into entries_,
 * Render draws the list, name field and buttons, and HandleKey passes each key to the part that
 * has the focus. List, name field and OK button all lead to Accept, which either leaves a note and
 * keeps the dialog open or sets result_ and path_ and returns true. Render also stores the
 * rectangles that HandleKey tests mouse clicks against, so it has to run before clicks can be
 * placed.
 */
#include "app/toolkit/terminal_chooser.h"

#include <algorithm>

#include "app/toolkit/toolkit.h"

namespace terminal {

namespace fs = std::filesystem;

namespace {

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Tries the patterns between semicolons in turn and stops at the first match. Empty pieces, as in
// "*.dat;;*.txt", are skipped, while a wholly empty list matches every name.
bool Matches(const std::string& patterns, const std::string& name) {
  size_t start = 0;
  for (;;) {
    const size_t end = patterns.find(';', start);
    const std::string one = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!one.empty() && toolkit::PatternMatches(one, name)) return true;
    if (end == std::string::npos) return patterns.empty();
    start = end + 1;
  }
}

// Shows the end of a long path, which is the part that tells directories apart.
std::u32string Tail(const std::string& text, int width) {
  std::u32string shown = DisplayText(text);
  if (static_cast<int>(shown.size()) <= width || width < 2) return shown;
  // The ellipsis takes one of the cells: ten characters in a width of 6 become the ellipsis and
  // the last five.
  return U"\u2026" + shown.substr(shown.size() - static_cast<size_t>(width - 1));
}

}  // namespace

// forcedPattern_ is copied from pattern_, so pattern_ must be declared first in the class. The
// copy keeps the program's pattern for the extension rule in Accept, while pattern_ changes when
// the operator types a new one.
FileChooser::FileChooser(const std::string& defaultDirectory, const std::string& pattern,
                         const std::string& title, bool stayInDirectory, bool forceExtension)
    : pattern_(pattern.empty() ? "*.*" : pattern), forcedPattern_(pattern_), title_(title), stay_(stayInDirectory), force_(forceExtension) {
  std::error_code ec;
  fs::path start = defaultDirectory.empty() ? fs::current_path(ec) : fs::absolute(defaultDirectory, ec);
  // A start directory that is missing or cannot be examined is replaced by the current directory
  // instead of failing.
  if (ec || !fs::is_directory(start, ec)) start = fs::current_path(ec);
  directory_ = start.lexically_normal();
  // A pattern that is a plain file name (no wildcard, one pattern) is the
  // name the program proposes: the name field starts with it.
  if (pattern_.find_first_of("*?;") == std::string::npos) defaultName_ = DisplayText(pattern_);
  name_ = defaultName_;
  // cursor_ counts code points, not bytes, and ranges from 0 to name_.size(), where it stands
  // behind the last character.
  cursor_ = static_cast<int>(name_.size());
  if (!defaultName_.empty()) part_ = Part::Name;  // Enter takes the proposed name
  Load();
}

// Rebuilds entries_ as "..", then directories, then matching files, and puts the selection back on
// the first. The error codes keep the file system calls from throwing; entries read before an
// error are still listed. Anything that is neither a directory nor a regular file is left out.
void FileChooser::Load() {
  entries_.clear();
  std::vector<Entry> directories, files;
  std::error_code ec;
  for (fs::directory_iterator it(directory_, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code statError;
    if (it->is_directory(statError)) {
      if (!stay_) directories.push_back(Entry{name, true});
    } else if (it->is_regular_file(statError) && Matches(pattern_, name)) {
      files.push_back(Entry{name, false});
    }
  }
  if (ec) note_ = "Cannot read this directory";
  auto byName = [](const Entry& a, const Entry& b) {
    const std::string ua = Upper(a.name), ub = Upper(b.name);
    // Names that differ only in case are ordered by their bytes, so their order does not depend on
    // the order in which the directory was read.
    return ua != ub ? ua < ub : a.name < b.name;
  };
  std::sort(directories.begin(), directories.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  // The root directory has nowhere to go up to, so it gets no ".." entry.
  if (!stay_ && directory_.has_parent_path() && directory_ != directory_.root_path())
    entries_.push_back(Entry{"..", true});
  entries_.insert(entries_.end(), directories.begin(), directories.end());
  entries_.insert(entries_.end(), files.begin(), files.end());
  selected_ = 0;
}

// Indexes past either end are clamped, so callers can add or subtract a whole page unchecked. A
// file's name is copied to the name field; a directory leaves the field as it was.
void FileChooser::Select(int index) {
  if (entries_.empty()) return;
  selected_ = std::clamp(index, 0, static_cast<int>(entries_.size()) - 1);
  const Entry& entry = entries_[static_cast<size_t>(selected_)];
  if (!entry.directory) {
    name_ = DisplayText(entry.name);
    cursor_ = static_cast<int>(name_.size());
  }
}

// The result is false on every path: changing directory never finishes the dialog, and callers can
// return it directly. On failure the old directory and listing stay in place.
bool FileChooser::Enter(const fs::path& directory) {
  if (stay_) return false;
  std::error_code ec;
  // Normalising works on the text of the path, so ".." below a symbolic link leads back to the
  // directory that holds the link.
  fs::path next = directory.lexically_normal();
  if (!fs::is_directory(next, ec)) {
    note_ = "No such directory";
    return false;
  }
  // Normalising "/data/run/.." gives "/data/" with a trailing slash, whose parent_path is "/data".
  // Without this step the next ".." or Backspace would only strip the slash. The root "/" has no
  // file name either and must stay as it is.
  if (next.has_filename() == false && next != next.root_path()) next = next.parent_path();
  directory_ = next;
  name_ = defaultName_;
  cursor_ = static_cast<int>(name_.size());
  // Must come before Load, which may set a note of its own.
  note_.clear();
  Load();
  return false;
}

// Takes the text as a pattern, a directory or a file name, in that order. It returns true only for
// a file name that resolves; in the other cases the dialog stays open and result_ and path_ keep
// their values.
bool FileChooser::Accept(const std::string& typed) {
  note_.clear();
  if (typed.empty()) {
    note_ = "Type or choose a file name";
    return false;
  }
  if (typed.find_first_of("*?") != std::string::npos) {
    if (typed.find('/') != std::string::npos) {
      note_ = "A pattern names files of this directory only";
      return false;
    }
    // Only the listing follows the typed pattern; forcedPattern_ still decides the extension that
    // is added to a name.
    pattern_ = typed;
    name_.clear();
    cursor_ = 0;
    Load();
    return false;
  }
  if (stay_ && typed.find('/') != std::string::npos) {
    note_ = "Type a name in this directory, without '/'";
    return false;
  }
  const fs::path candidate = fs::path(typed).is_absolute() ? fs::path(typed) : directory_ / typed;
  std::error_code ec;
  // Also needed when stay_ is set: ".." contains no slash and so passes the test above, but it is
  // caught here as a directory.
  if (fs::is_directory(candidate, ec)) {
    if (stay_) {
      note_ = "That is a directory";
      return false;
    }
    return Enter(candidate);
  }
  // A name that already ends in the forced extension, in any case, keeps its
  // own spelling: the listing matches without regard to case, so the file
  // the operator picked is that file and not a new name beside it.
  bool force = force_;
  if (force) {
    // With the forced pattern "*.dat" and the typed name "Run.DAT", both sides become ".DAT" and
    // nothing is forced. For several patterns the last dot counts, so the extension comes from the
    // last one.
    const size_t dot = forcedPattern_.rfind('.');
    const std::string wanted = dot == std::string::npos ? std::string() : Upper(forcedPattern_.substr(dot));
    const std::string own = Upper(fs::path(typed).extension().string());
    if (!wanted.empty() && own == wanted) force = false;
  }
  std::string path;
  const int16_t result = toolkit::ResolveChosenFile(directory_.string(), forcedPattern_, force, typed, path);
  // Here the code means that no usable name came out, not that the operator cancelled, so the
  // dialog goes on.
  if (result == CHOOSE_CANCELLED) {
    note_ = "Type or choose a file name";
    return false;
  }
  // A new file may sit below a typed path such as "new/run.dat", so the directory that would hold
  // it has to exist already.
  if (result == CHOOSE_NEW_NAME) {
    const fs::path parent = fs::path(path).parent_path();
    if (!fs::is_directory(parent, ec)) {
      note_ = "No such directory";
      return false;
    }
  }
  result_ = result;
  path_ = path;
  return true;
}

bool FileChooser::ListKey(const Key& key) {
  // One row less than the list shows, so a row of the previous page stays in view; at least 1, so
  // the page keys still move in a tiny list.
  const int page = std::max(1, list_.height - 1);
  switch (key.code) {
    case KeyCode::Up: case KeyCode::WheelUp: Select(selected_ - 1); return false;
    case KeyCode::Down: case KeyCode::WheelDown: Select(selected_ + 1); return false;
    case KeyCode::PageUp: Select(selected_ - page); return false;
    case KeyCode::PageDown: Select(selected_ + page); return false;
    case KeyCode::Home: Select(0); return false;
    case KeyCode::End: Select(static_cast<int>(entries_.size()) - 1); return false;
    case KeyCode::Enter: {
      if (entries_.empty()) return Accept(ToUtf8(name_));
      const Entry& entry = entries_[static_cast<size_t>(selected_)];
      if (entry.directory) return Enter(directory_ / entry.name);
      // Passes the name as read from the directory. The name field holds its display form, in
      // which characters that cannot be shown have become REPLACEMENT, and that form might not
      // find the file.
      return Accept(entry.name);
    }
    case KeyCode::Backspace:
      if (!stay_) return Enter(directory_.parent_path());
      return false;
    case KeyCode::Char:
      if (key.alt) return false;
      // Typing in the list starts a name.
      part_ = Part::Name;
      name_.clear();
      cursor_ = 0;
      // The key is handed on after the switch of focus, so the character that started the name is
      // not lost.
      return NameKey(key);
    default:
      return false;
  }
}

bool FileChooser::NameKey(const Key& key) {
  switch (key.code) {
    case KeyCode::Char: {
      if (key.alt) return false;
      const std::u32string one(1, key.ch);
      // A character is taken only if it survives the trip through DisplayText unchanged, which
      // keeps out control characters and those not one cell wide. The limit of 255 counts code
      // points.
      if (DisplayText(ToUtf8(one)) != one || name_.size() >= 255) return false;
      name_.insert(static_cast<size_t>(cursor_), one);
      ++cursor_;
      return false;
    }
    case KeyCode::Left: cursor_ = std::max(0, cursor_ - 1); return false;
    case KeyCode::Right: cursor_ = std::min(static_cast<int>(name_.size()), cursor_ + 1); return false;
    case KeyCode::Home: cursor_ = 0; return false;
    case KeyCode::End: cursor_ = static_cast<int>(name_.size()); return false;
    case KeyCode::Backspace:
      if (cursor_ > 0) name_.erase(static_cast<size_t>(--cursor_), 1);
      return false;
    case KeyCode::Delete:
      if (cursor_ < static_cast<int>(name_.size())) name_.erase(static_cast<size_t>(cursor_), 1);
      return false;
    case KeyCode::Enter:
      return Accept(ToUtf8(name_));
    // Only moves the focus; the selection moves from the next key on.
    case KeyCode::Up: case KeyCode::Down:
      part_ = Part::List;
      return false;
    default:
      return false;
  }
}

// Returns true when the dialog is finished, with the outcome in result_ and path_. The place
// passed in must be the one Render gave for the picture on the screen, or clicks are matched to
// the wrong spot.
bool FileChooser::HandleKey(const Key& key, const Rect& place) {
  if (key.code != KeyCode::Enter) note_.clear();
  if (key.code == KeyCode::Escape) {
    result_ = CHOOSE_CANCELLED;
    path_.clear();
    return true;
  }
  if (key.code == KeyCode::Tab || key.code == KeyCode::BackTab) {
    // Three steps forward in a ring of four are one step back, and the sum never goes negative:
    // from 0, BackTab gives 3 % 4 = 3.
    const int step = key.code == KeyCode::Tab ? 1 : 3;
    part_ = static_cast<Part>((static_cast<int>(part_) + step) % 4);
    return false;
  }
  if (key.code == KeyCode::Mouse) {
    // The stored rectangles are relative to the dialog's own buffer, while the mouse reports
    // screen positions.
    const int r = key.row - place.row, c = key.col - place.col;
    if (list_.Contains(r, c)) {
      part_ = Part::List;
      // The scroll position is not stored but worked out from the selection, by the same formula
      // as in Render; the two must stay equal. With 11 rows and selection 14, top is 4, so a click
      // on the third row means entry 6.
      const int top = std::max(0, selected_ - list_.height + 1);
      const int index = top + r - list_.row;
      if (index < static_cast<int>(entries_.size())) {
        Select(index);
        // Select has just moved to the clicked row, so a double click does what Enter does there.
        if (key.doubleClick) return ListKey(Key{KeyCode::Enter});
      }
    } else if (nameField_.Contains(r, c)) {
      part_ = Part::Name;
    } else if (okButton_.Contains(r, c)) {
      return Accept(ToUtf8(name_));
    } else if (cancelButton_.Contains(r, c)) {
      result_ = CHOOSE_CANCELLED;
      path_.clear();
      return true;
    }
    return false;
  }
  switch (part_) {
    case Part::List: return ListKey(key);
    case Part::Name: return NameKey(key);
    case Part::Ok:
      if (key.code == KeyCode::Enter || (key.code == KeyCode::Char && key.ch == U' ')) return Accept(ToUtf8(name_));
      return false;
    case Part::Cancel:
      if (key.code == KeyCode::Enter || (key.code == KeyCode::Char && key.ch == U' ')) {
        result_ = CHOOSE_CANCELLED;
        path_.clear();
        return true;
      }
      return false;
  }
  return false;
}

std::string FileChooser::Hint() const {
  switch (part_) {
    case Part::List:
      return stay_ ? "\u2191\u2193 select  Enter choose  Tab name  Esc cancel"
                   : "\u2191\u2193 select  Enter open/choose  Backspace up  Tab name  Esc cancel";
    case Part::Name: return "Type a name  Enter accept  Tab next  Esc cancel";
    default: return "Enter press  Tab next  Esc cancel";
  }
}

void FileChooser::Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) {
  // On a 24 x 80 screen this gives 21 x 68, placed at row 1, column 6. The buffer covers only the
  // dialog; the caller learns its position from place.
  const int height = std::min(21, screenRows - 2), width = std::min(68, screenCols);
  place = Rect{std::max(0, (screenRows - height) / 2), std::max(0, (screenCols - width) / 2), height, width};
  cells.Resize(height, width);
  const Style body{Colour::Normal, ATTR_NONE};
  const Style frame{Colour::Frame, ATTR_BOLD};
  cells.Fill(0, 0, height, width, body);
  cells.Frame(0, 0, height, width, frame);
  const std::u32string title = U" " + DisplayText(title_.empty() ? std::string("Select a file") : title_) + U" ";
  cells.PutText(0, std::max(1, (width - static_cast<int>(title.size())) / 2), title, frame, width - 2);

  cells.PutText(1, 2, std::string_view("Directory: "), body);
  cells.PutText(1, 13, Tail(directory_.string(), width - 15), body);
  cells.PutText(2, 2, std::string_view("Files: "), body);
  cells.PutText(2, 9, pattern_, body, width - 11);

  // At height 21 the list has 11 rows, 4 to 14, with its frame on rows 3 and 15. Name, note and
  // buttons follow on rows 16, 17 and 19, counted from the bottom, so a change to one offset
  // affects the others.
  list_ = Rect{4, 2, height - 10, width - 4};
  const Style listStyle{Colour::Field, ATTR_NONE};
  cells.Frame(3, 1, list_.height + 2, width - 2, Style{Colour::Frame, ATTR_NONE});
  cells.Fill(list_.row, list_.col, list_.height, list_.width, listStyle);
  if (entries_.empty()) {
    cells.PutText(list_.row, list_.col, std::string_view("(no matching files)"), Style{Colour::Dim, ATTR_DIM});
  }
  // Scrolls just far enough for the selected entry to be on the last row.
  const int top = std::max(0, selected_ - list_.height + 1);
  for (int i = 0; i < list_.height; ++i) {
    const int index = top + i;
    if (index >= static_cast<int>(entries_.size())) break;
    const Entry& entry = entries_[static_cast<size_t>(index)];
    const bool selected = index == selected_;
    const Style style = selected ? Style{part_ == Part::List ? Colour::Focus : Colour::MenuSelected, ATTR_REVERSE}
                                 : listStyle;
    cells.Fill(list_.row + i, list_.col, 1, list_.width, style);
    // One cell is held back so that the slash after a directory still fits behind a name that is
    // cut off.
    const int drawn = cells.PutText(list_.row + i, list_.col, entry.name, style, list_.width - 1);
    if (entry.directory) cells.Put(list_.row + i, list_.col + drawn, U'/', style);
  }

  const int nameRow = height - 5;
  cells.PutText(nameRow, 2, std::string_view("Name: "), body);
  nameField_ = Rect{nameRow, 8, 1, width - 10};
  const Style field = part_ == Part::Name ? Style{Colour::Focus, ATTR_REVERSE} : Style{Colour::Field, ATTR_UNDERLINE};
  cells.Fill(nameRow, nameField_.col, 1, nameField_.width, field);
  // Slides the text so the cursor stays inside the field: at width 58, cursor 60 gives first 3 and
  // puts the cursor in the last cell.
  const int first = std::max(0, cursor_ - nameField_.width + 1);
  cells.PutText(nameRow, nameField_.col, std::u32string_view(name_).substr(static_cast<size_t>(std::min<int>(first, static_cast<int>(name_.size())))),
                field, nameField_.width);
  if (part_ == Part::Name) {
    // The cursor: an underline under the character it stands on.
    const int col = nameField_.col + cursor_ - first;
    // Behind the last character there is nothing to underline, so an underscore stands in for the
    // cursor.
    if (cursor_ >= static_cast<int>(name_.size())) cells.Put(nameRow, col, U'_', field);
    else cells.Restyle(nameRow, col, 1, Style{Colour::Focus, ATTR_REVERSE | ATTR_UNDERLINE | ATTR_BOLD});
  }

  if (!note_.empty()) cells.PutText(height - 4, 2, note_, Style{Colour::Alert, ATTR_BOLD}, width - 4);

  const int buttonRow = height - 2;
  // The widths 6 and 10 are the lengths of the two button texts below and have to change with
  // them, as they are also the click areas.
  okButton_ = Rect{buttonRow, width / 2 - 12, 1, 6};
  cancelButton_ = Rect{buttonRow, width / 2 + 2, 1, 10};
  const Style on{Colour::Focus, ATTR_REVERSE | ATTR_BOLD}, off{Colour::Button, ATTR_BOLD};
  cells.PutText(buttonRow, okButton_.col, std::string_view("[ OK ]"), part_ == Part::Ok ? on : off);
  cells.PutText(buttonRow, cancelButton_.col, std::string_view("[ Cancel ]"), part_ == Part::Cancel ? on : off);
}

}  // namespace terminal
