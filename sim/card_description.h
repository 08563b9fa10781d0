// The recorder's IC card: its title and files, and the card description
// from which recorder-sim and the tests fill it.
//
// Contract
// - Card and CardFile are plain values: the emulated recorder keeps the card
//   it is given (sim::Recorder::SetCard) and owns nothing else of it.
// - ParseCardDescription reads a whole description or nothing: true with
//   card filled, or false with card as it was and error "line N: ..." for
//   the first fault.  DefaultCard is the card of a recorder started without
//   a description.
// - Pure functions without state; callable from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One file of the IC card: a name of at most 8 characters, its samples and
// the channels it recorded.
struct CardFile {
  std::string name;
  int samples = 0;
  int firstChannel = 1;
  int lastChannel = 10;
  std::vector<int> skipped;          // recorded channels that were skipped
  std::string date = "26/12/01";     // start date and time of the recording
  std::string time = "08:00:00";
  std::string interval = "1min";
  // How the file shows a recorder gone odd (set by card description keys):
  std::string listedName;            // the name as the directory lists it and requests take it ("" = name)
  std::string unit;                  // the six-character field of every channel line ("" = the channel's unit)
  int extraLines = 0;                // channel lines sent per sample beyond the channels asked for

  const std::string& Listed() const { return listedName.empty() ? name : listedName; }
};

struct Card {
  std::string title = "QMCARD01";    // at most 10 characters
  std::vector<CardFile> files;
};

// Reads a card description (see the README's recorder-sim section):
// "title TEXT" and "file NAME SAMPLES FIRST-LAST [skip=A,B] [date=YY/MM/DD]
// [time=HH:MM:SS] [interval=TEXT] [listed=TEXT] [unit=TEXT] [extra=N]"
// lines, '#' comments; \xNN in the title, listed and unit texts is the byte
// NN (hexadecimal).  On failure returns false and sets error to "line N: ...".
bool ParseCardDescription(std::string_view text, Card& card, std::string& error);

// The card the recorder holds when no description is given.
Card DefaultCard();

}  // namespace sim
