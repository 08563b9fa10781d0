// Comparing settings with the recorder as the operator sees it: the
// recorder's settings read beside the operator's, and the items that differ
// listed on panel 41.
//
// Contract
// - CompareWithRecorder(lines, subject): when the lines store no item, says
//   "SUBJECT holds no settings to compare" and asks the recorder nothing.
//   Otherwise downloads the recorder's settings into a model of its own
//   (DownloadSettings: the wait panel, its messages, the link opened and
//   closed), compares the items the lines store with it (CompareSettings,
//   the lines read over the recorder's settings) and shows panel 41 as a
//   popup until the operator closes it (Close; Esc presses it): label 2
//   says what was compared and how many items differ (a name too long for
//   it keeps its end behind "...", so the counts show), list 1 has a line an
//   item that differs, or "The recorder holds every item of SUBJECT".  A
//   line wider than the list goes on in the lines after it, indented.  The
//   subject names the file ("A.RNG"); without one the lines are what was
//   just sent ("sent" in the lines, "The recorder holds every item sent").
//   False when the download failed (said) or a panel could not be opened.
// - Nothing is sent to the recorder but the download's probes and listing
//   requests.  The operator's model, settingsRead, channelCount,
//   computationPresent, userTablesPresent and commConfig.partialOption are
//   as they were.
// - CompareSettingFile: choice 5 of the settings menu.  Asks for an
//   existing setting file ("Select Setting file to compare with Recorder"),
//   reads its lines up to "EN" ("Error in reading file" when it ends
//   before, and what was read is compared) and compares them.  Cancel ends
//   it.
// - Must not be called while another popup waits for the operator, except
//   the progress panel, whose compare button calls it.
#pragma once

#include <span>
#include <string>

namespace settings {

bool CompareWithRecorder(std::span<const std::string> lines, const char* subject);
void CompareSettingFile();

}  // namespace settings
