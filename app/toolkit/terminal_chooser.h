// The file chooser of the terminal: a modal dialog listing a directory.
//
// Contract
// - Shows the chooser's directory: its subdirectories (with ".." to go up)
//   and the files that match the pattern ("*.RNG"; several patterns may be
//   given separated by ';').  The operator moves in the list, enters
//   directories, picks a file or types a name.  With stayInDirectory the
//   directory cannot be changed and typed names may not contain '/'.
// - A typed name is resolved with the toolkit's rule (ResolveChosenFile): taken
//   in the chooser's directory, the extension of the program's pattern forced
//   when asked (a name that has it already, in any case, is left as it is).
//   Result() is CHOOSE_EXISTING_FILE for a file that exists, CHOOSE_NEW_NAME
//   for a name that does not exist yet in an existing directory, and
//   CHOOSE_CANCELLED (with an empty path) for Esc or Cancel.
// - A name with '*' or '?' typed into the name field replaces the pattern of
//   the listing; the extension to force stays the program's.
// - A pattern that is a plain file name ("12211035.PRN") is the name the
//   program proposes: the name field holds it (and has the focus, so Enter
//   takes it) when the chooser opens, and holds it again after every change
//   of directory.
// - It reads directories only; it never creates, changes or removes a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/toolkit/terminal_dialogs.h"

namespace terminal {

class FileChooser : public Dialog {
 public:
  FileChooser(const std::string& defaultDirectory, const std::string& pattern, const std::string& title,
              bool stayInDirectory, bool forceExtension);

  void Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) override;
  bool HandleKey(const Key& key, const Rect& place) override;
  std::string Hint() const override;

  int16_t Result() const { return result_; }
  const std::string& Path() const { return path_; }

  // For tests.
  struct Entry {
    std::string name;
    bool directory = false;
  };
  const std::vector<Entry>& Entries() const { return entries_; }
  const std::filesystem::path& Directory() const { return directory_; }
  const std::string& Note() const { return note_; }

 private:
  enum class Part { List, Name, Ok, Cancel };
  void Load();
  void Select(int index);
  bool Accept(const std::string& typed);
  bool Enter(const std::filesystem::path& directory);
  bool ListKey(const Key& key);
  bool NameKey(const Key& key);

  std::filesystem::path directory_;
  std::string pattern_;         // what the listing shows; the operator may change it
  std::string forcedPattern_;   // the program's pattern, whose extension is forced
  std::string title_;
  bool stay_ = false;
  bool force_ = false;
  std::vector<Entry> entries_;
  int selected_ = 0;
  std::u32string name_;
  std::u32string defaultName_;  // the proposed name, or empty
  int cursor_ = 0;
  Part part_ = Part::List;
  std::string note_;
  int16_t result_ = 0;
  std::string path_;
  // Places of the parts in the last drawing, relative to the dialog.
  Rect list_, nameField_, okButton_, cancelButton_;
};

}  // namespace terminal
