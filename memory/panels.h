// The panels of the memory menu, the triggers, the card read-out, the card
// settings and the constants writer: their numbers in VUVOR.UIR and the
// numbers of their controls.  The resource file declares the same numbers.
#pragma once

#include <cstdint>

namespace memory {

// Panel 2: the memory menu.  Each button is the event of its choice.
namespace menupanel {
inline constexpr int16_t PANEL = 2;
inline constexpr int16_t CARD_SETTINGS = 0;
inline constexpr int16_t READ_OUT = 1;
inline constexpr int16_t CARD_READ = 2;
inline constexpr int16_t MEMORY_WRITE = 3;
inline constexpr int16_t RETURN = 4;
}  // namespace menupanel

// Panel 3: settings on the IC card.
namespace cardsettingspanel {
inline constexpr int16_t PANEL = 3;
inline constexpr int16_t NAME = 0;       // text, at most 9 characters
inline constexpr int16_t DIRECTION = 1;  // ring: 0 LI (card to recorder), 1 LO (recorder to card)
inline constexpr int16_t SEND = 2;
inline constexpr int16_t CLOSE = 3;
}  // namespace cardsettingspanel

// Panel 4: a card file read out to a text file.
namespace readoutpanel {
inline constexpr int16_t PANEL = 4;
inline constexpr int16_t FILES = 0;          // list of the card's files
inline constexpr int16_t FIRST_SAMPLE = 1;
inline constexpr int16_t LAST_SAMPLE = 2;
inline constexpr int16_t FIRST_CHANNEL = 3;
inline constexpr int16_t LAST_CHANNEL = 4;
inline constexpr int16_t READ_OUT = 5;
inline constexpr int16_t CLOSE = 6;
inline constexpr int16_t TITLE = 7;          // the card's title
}  // namespace readoutpanel

// Panel 5: the card-read trigger (RD).
namespace cardreadpanel {
inline constexpr int16_t PANEL = 5;
inline constexpr int16_t MODE = 0;           // ring: 1 DIRECT, 2 TRIGGER
inline constexpr int16_t FILES = 1;
inline constexpr int16_t FIRST_SAMPLE = 2;
inline constexpr int16_t RELAY_ON = 3;
inline constexpr int16_t RELAY_KIND = 4;     // ring: 0 I, 1 E, 2 S
inline constexpr int16_t RELAY_NUMBER = 5;
inline constexpr int16_t SECOND_ON = 6;
inline constexpr int16_t SEND = 7;
inline constexpr int16_t STOP = 8;
inline constexpr int16_t CLOSE = 9;
inline constexpr int16_t TITLE = 10;
}  // namespace cardreadpanel

// Panel 6: the memory-write trigger (WR).
namespace memorywritepanel {
inline constexpr int16_t PANEL = 6;
inline constexpr int16_t MODE = 0;           // ring: 1 DIRECT, 2 TRIGGER
inline constexpr int16_t NAME = 1;
inline constexpr int16_t INTERVAL = 2;       // ring: 0..4, INTERVAL_NAMES
inline constexpr int16_t SIZE = 3;           // ring: 0..6, BLOCK_SIZES
inline constexpr int16_t PERCENT_STEP = 4;   // 0..10, sent times 10
inline constexpr int16_t RELAY_ON = 5;
inline constexpr int16_t RELAY_KIND = 6;     // ring: 0 I, 1 E, 2 S
inline constexpr int16_t RELAY_NUMBER = 7;
inline constexpr int16_t SECOND_ON = 8;
inline constexpr int16_t THIRD_ON = 9;
inline constexpr int16_t SEND = 10;
inline constexpr int16_t STOP = 11;
inline constexpr int16_t CLOSE = 12;
}  // namespace memorywritepanel

// Panel 9: the progress of a read-out, 0 to 100.
namespace progresspanel {
inline constexpr int16_t PANEL = 9;
inline constexpr int16_t PERCENT = 0;
inline constexpr int16_t STOP_LINE = 101;  // how to stop; once stopped, that the rest is read away
}  // namespace progresspanel

// Panel 39: constants being written from a file.
namespace constantswritepanel {
inline constexpr int16_t PANEL = 39;
inline constexpr int16_t STOP = 0;
inline constexpr int16_t FILE_NAME = 1;      // the file being sent
inline constexpr int16_t LINES_SENT = 2;     // sets of constants sent so far
}  // namespace constantswritepanel

// Panel 40: the constants rate.
namespace constantsratepanel {
inline constexpr int16_t PANEL = 40;
inline constexpr int16_t PERIOD = 0;         // seconds, 2..60
inline constexpr int16_t START = 1;
inline constexpr int16_t CLOSE = 2;
}  // namespace constantsratepanel

}  // namespace memory
