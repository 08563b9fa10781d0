// The recorder: the instrument's side of the recorder protocol as a pure
// engine, bytes in and bytes out, with no I/O of its own.
//
// Contract
// - Feed() takes the bytes the PC sends on the serial line, in any slicing.
//   A command is a text line ended by CR or LF (either, or both); one ';'
//   at the start of a line is a command prefix and is dropped; NUL bytes are
//   ignored (some list commands are sent with one after the line feed) and
//   noted for tests (NulsReceived).  The escape pairs ESC 'S' (status
//   request) and ESC 'T' (trigger) act at once wherever they arrive; a lone
//   ';' waiting before ESC 'S' is dropped.
// - EndOfMessage() ends the pending line as GPIB's end-or-identify does, for
//   the adapter front (gpib_adapter.h), which also calls Trigger() and
//   ReadStatus() for the device trigger and the serial poll.
// - TakeOutput() hands over every byte the recorder has to send, in order.
//   Every line the recorder sends ends with CR LF.
// - The status value has bit value 2 (STATUS_COMMAND_ERROR) set when a
//   command was refused since the status was last read; reading it clears
//   the bit.  A refused command changes nothing else.
// - Every command received is logged, one entry each, in the order received:
//   text commands as sent without their line end, the status request as
//   "STATUS" and the trigger as "TRIGGER" (the same on GPIB).  TakeLog()
//   hands the entries over.
// - Measured values are a pure function of the clock, the channel, its
//   settings and the seed, so two engines with the same configuration and
//   clock give the same bytes.
// - Faults (Faults below) shape what is sent: nothing at all, nothing after
//   n lines, a garbled status reply, refusals by prefix, setting commands
//   taken and forgotten by prefix, a setting changed at the front panel
//   after n commands, '#' card replies,
//   a hang-up after n lines (HungUp() tells the host to drop the line), and
//   an unplug after n lines (UnplugDue() tells the host to pull the line and
//   plug it in again), one measurement reply that comes late
//   (TakeOutputDelay() tells the host how long to hold it back), and an XOFF
//   after n lines that holds the PC's output back for good (HoldsLine()).
// - Not thread-safe; one host drives one engine.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/card_description.h"

namespace sim {

inline constexpr int STATUS_COMMAND_ERROR = 2;

// The recorder's clock: seconds since the recorder started (for measured
// values) and its calendar time (for the date and time header lines).
struct SimTime {
  double seconds = 0;
  int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct Faults {
  bool mute = false;                 // send nothing at all
  int answerLines = -1;              // stop sending after this many lines (-1: never)
  bool garbleStatus = false;         // status replies that do not read as "ER<n>"
  std::vector<std::string> rejectPrefixes;  // refuse commands starting with one of these
  bool cardError = false;            // answer card requests with a '#' line
  int hangupAfter = -1;              // hang up after this many lines (-1: never)
  bool noListEnd = false;            // settings listings repeat their lines and never send "EN"
  // Unplug the line once after this many lines (-1: never), as a USB adapter
  // pulled out part way through a reply, and plug it in again after
  // unplugSeconds.  The host does the unplugging (UnplugDue, Unplugged).
  int unplugAfter = -1;
  double unplugSeconds = 5;
  bool cardNoEnd = false;            // card file replies whose last line has no 'E'
  // The reply to measurement request number lateReply (1 the first, -1:
  // none) goes on the line lateSeconds after the request, as from a
  // recorder held up once.  The host holds it back (TakeOutputDelay).
  int lateReply = -1;
  double lateSeconds = 5;
  // Card replies that go on without their end, NO_END_LISTING_LINES lines
  // in all, then nothing: the directory round and round without END, and a
  // file reply of more than one sample on past its last sample without 'E'.
  bool cardDirectoryEndless = false;
  bool cardSamplesEndless = false;
  // After this many lines (-1: never) the recorder sends XOFF and never XON:
  // its line takes no more bytes from the PC (RS-232; HoldsLine tells the
  // host).
  int xoffAfter = -1;
  // Setting commands that begin with one of these are taken as any other
  // (no command error unless the recorder refuses them anyway) and then
  // forgotten: the recorder keeps the setting it held.
  std::vector<std::string> ignorePrefixes;
  // Once this many command lines have been received and carried out (-1:
  // never), the recorder takes changeLines as though they were set at its
  // front panel: stored, and logged nowhere.
  int changeAfter = -1;
  std::vector<std::string> changeLines;
};

// The NUL bytes received that NulsReceived keeps.
inline constexpr size_t MAX_NULS_NOTED = 1000;

// The lines a listing or a card reply without end sends in all before it
// falls silent.
inline constexpr int NO_END_LISTING_LINES = 10000;

// The longest header text a recorder takes unless told otherwise.
inline constexpr int DEFAULT_HEADER_LENGTH = 80;

struct RecorderConfig {
  int channels = 30;                 // measuring channels: 10, 20 or 30
  bool computation = false;          // computation channels 31 to 60 fitted
  int temperatureUnit = 0;           // 0 Celsius, 1 Fahrenheit (range decimals)
  // The longest header text (SH) it takes: 80, as the program keeps them;
  // 195 makes an SH line 199 characters, the longest a setting line may be.
  int headerLength = DEFAULT_HEADER_LENGTH;
  uint32_t seed = 1;                 // varies the measured values
  Faults faults;
};

class SettingStore;

class Recorder {
 public:
  explicit Recorder(RecorderConfig config);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Loads settings lines in the setting-file syntax (one command a line,
  // "EN" ends the text) on top of the built-in state.  Each line must be a
  // setting command this recorder accepts; otherwise returns false and sets
  // error to "line N: refused: TEXT" (lines before it stay loaded).
  bool LoadSettings(std::string_view text, std::string& error);
  // Whether the recorder would take the setting line now (nothing is
  // stored): for the front-panel change, judged before the recorder serves.
  bool TakesSetting(std::string_view line) const;
  void SetCard(Card card);
  void SetClock(std::function<SimTime()> clock);

  void Feed(std::string_view bytes);
  void EndOfMessage();
  void Trigger();
  int ReadStatus();                  // the status value; clears the error bit

  std::string TakeOutput();
  // Seconds the output that TakeOutput gave last must wait before it goes
  // on the line: the late-reply fault's seconds when that output holds the
  // late reply, else 0.  Reading it clears it.
  double TakeOutputDelay();
  std::vector<std::string> TakeLog();
  // One entry for each NUL byte received, in order (the first
  // MAX_NULS_NOTED): the command line it came after as the log shows it, or
  // "IN " and the unfinished line when it came before the line's end.
  const std::vector<std::string>& NulsReceived() const { return nuls_; }
  bool HungUp() const { return hungUp_; }
  // The unplug fault's moment has come and the line is still plugged in.
  bool UnplugDue() const;
  // The host has unplugged the line: what was on its way in either direction
  // is lost (a partial command, output not yet taken).  Happens once.
  void Unplugged();
  bool Mute() const;                 // sends nothing now (mute or cut off)
  // The XOFF fault's moment has come: the line takes no bytes from the PC.
  bool HoldsLine() const {
    return config_.faults.xoffAfter >= 0 && linesSent_ >= config_.faults.xoffAfter;
  }

  const RecorderConfig& Config() const { return config_; }

  // The settings listing of channels first..last as the recorder sends it
  // after "LF": one line per setting, without "EN" and line ends.
  std::vector<std::string> Listing(int first, int last) const;

  // The measurement reply of channels first..last, without line ends.
  std::vector<std::string> MeasurementReply(int first, int last) const;

  // What the recorder holds now, one line each, for tests to compare: the
  // settings listing (channels 1..n, then 31..60 when computation channels
  // are fitted), "UD1,nn" and "LD1,nn" for the channels on the upper and
  // lower displays, the last accepted "WR..." and "RD..." command (when
  // there was one), and "LO NAME" for each settings file stored on the card.
  std::vector<std::string> State() const;

 private:
  void HandleLine(std::string line);
  void Execute(const std::string& command);
  void Emit(std::string_view line);
  void Refuse();
  bool Refused(const std::string& command) const;
  bool Ignored(const std::string& command) const;
  bool ExecuteTable(const std::string& command);
  bool ExecuteRequest(const std::string& command);
  bool ExecuteCard(const std::string& command);
  bool ExecuteConstant(const std::string& command);
  bool ExecuteTriggerCommand(const std::string& command);
  void SendCardDirectory();
  bool SendCardFile(const std::string& command);
  bool ChannelExists(int channel) const;
  SimTime Now() const;

  RecorderConfig config_;
  std::unique_ptr<SettingStore> store_;
  Card card_;
  std::map<std::string, std::unique_ptr<SettingStore>> cardSettings_;
  std::function<SimTime()> clock_;
  std::string pending_;
  bool escape_ = false;
  int status_ = 0;
  int talkMode_ = -1;                // the last TS selection
  bool triggered_ = false;           // a trigger came after the TS selection
  int linesSent_ = 0;
  bool hungUp_ = false;
  bool unplugDone_ = false;
  std::string output_;
  int measurementReplies_ = 0;       // measurement requests answered
  int commandsReceived_ = 0;         // command lines received (the front-panel change counts them)
  double outputDelay_ = 0;           // the late-reply fault's hold on output_
  double takenDelay_ = 0;            // the hold on the output taken last
  std::vector<std::string> log_;
  std::string lastLine_;             // the last command line received, as logged
  std::vector<std::string> nuls_;
  int upperDisplay_ = 0, lowerDisplay_ = 0;  // channels shown by UD1 and LD1
  std::string memoryWrite_, cardRead_;       // the last accepted WR and RD lines
};

}  // namespace sim
