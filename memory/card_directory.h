// The IC card's directory: its title and the files stored on it, read from
// the recorder for one visit of the read-out or the card read panel.
//
// Contract
// - BuildCardDirectory asks the recorder for the directory (the link must be
//   open) and fills cardDirectory: the title (at most 10 characters) and one
//   entry per file (name of at most 10 characters, sample count), in the
//   recorder's order.  It returns the number of entries (0 or more); -1 when
//   memory for the entries cannot be obtained; -2 when the link failed, the
//   recorder answered with a '#' line, or the reply did not end.  On -1 and
//   -2 the directory is already freed.
// - At most CARD_DIRECTORY_ENTRIES entries are kept (more than a card
//   holds): further file lines are read away up to the END line and counted
//   in cardDirectory.unlisted.  A reply of more than a title and twice
//   CARD_DIRECTORY_ENTRIES lines before END (file lines or title lines) is
//   a reply that does not end: nothing more of it is read (the next request
//   drops what it left).  A recorder that stops answering ends with the
//   link's time-out.
// - The operator may stop a long directory (toolkit::StopAsked, looked at
//   before each line): the entries read so far are kept, the rest of the
//   reply is read away (within the same limits), and cardDirectory.stopped
//   is set; at the toolkit's end the rest is not read.
// - FreeCardDirectory empties the directory (title and entries).
// - DirectorySelectionChanged compares the list's selected index with
//   *lastIndex: 1 when it differs and names an entry (the entry's name and
//   sample count are copied out and *lastIndex takes the index), else 0.
// - CardPanel is one visit of a card panel (the read-out and the card-read
//   panel): the panel opened (else "Error in reading VUVOR.UIR") and shown
//   with the card's files listed, the file the list shows, and the
//   directory freed when the visit ends, on every way out.  When the
//   directory cannot be built or the card is empty it says why ("Error in
//   communicating with recorder", "Insufficient memory to read IC card
//   directory", "No data present on the IC Card") and the visit is empty
//   (false).  Otherwise the file names are in the list control (positions
//   0, 1, ...), item 0 is selected, the title is shown and the selected
//   file is the first; when files were left out of the list it says so
//   ("Only the first 1000 files of the IC Card are listed").  The operator
//   may stop the directory while it is read (Esc or Ctrl-C): the files
//   read so far are listed, and the bottom line says so ("Directory
//   stopped: 12 files listed, the card may hold more"); with none read the
//   visit is empty ("Directory stopped: no files listed").  SelectionChanged asks DirectorySelectionChanged:
//   true when the list shows another file than the selected one, which it
//   then becomes.  Recorder text is shown through ShownText
//   (recorder_text.h).
// - Owns cardDirectory.  Single-threaded.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/toolkit/form.h"

inline constexpr int CARD_NAME_SIZE = 11;          // 10 characters and the NUL
inline constexpr int CARD_TITLE_SIZE = 11;
inline constexpr int16_t CARD_DIRECTORY_ENTRIES = 1000;

struct CardDirectoryEntry {
  char name[CARD_NAME_SIZE] = {};
  int16_t samples = 0;
};

struct CardDirectory {
  char title[CARD_TITLE_SIZE] = {};
  std::vector<CardDirectoryEntry> entries;
  int32_t unlisted = 0;  // file lines past the entries kept
  bool stopped = false;  // the operator stopped the listing: the entries are the first ones only
};

extern CardDirectory cardDirectory;

int16_t BuildCardDirectory();
void FreeCardDirectory();
int16_t DirectorySelectionChanged(int16_t panel, int16_t listControl, std::span<char> name,
                                  int16_t* sampleCount, int16_t* lastIndex);

namespace memory {

// A first sample below 1 of a card file, refused alike by the read-out and
// the card read trigger.
inline constexpr const char* FIRST_BELOW_ONE = "The First Sample must be > 0";

class CardPanel {
 public:
  CardPanel(int16_t panelNumber, int16_t listControl, int16_t titleControl);
  ~CardPanel() { FreeCardDirectory(); }
  CardPanel(const CardPanel&) = delete;
  CardPanel& operator=(const CardPanel&) = delete;

  explicit operator bool() const { return listed_; }
  int16_t Handle() const { return panel_.Handle(); }
  bool SelectionChanged();
  // The selected file, as the directory lists it, and its samples.
  const char* Name() const { return name_; }
  int16_t Samples() const { return samples_; }

 private:
  toolkit::ScopedPanel panel_;
  int16_t list_ = -1;
  bool listed_ = false;
  char name_[CARD_NAME_SIZE] = {};
  int16_t samples_ = 0;
  int16_t lastIndex_ = -1;
};

// Test seam: while set, BuildCardDirectory finds no memory for its entries.
void FailDirectoryMemoryForTest(bool fail);

}  // namespace memory
