// The acquisition set-up: samples per file and the sample rate, and the start
// and the stop of recording to a data file.
//
// Contract
// - AcquisitionSetup shows the set-up popup (panel 22) while no data file is
//   written, else the stop popup (panel 21).  Both keep acquisition running
//   (AcquisitionStep once per turn) and refuse through the live popups.
// - Set-up: a samples entry outside 60..8000 or a rate entry (its fraction
//   dropped) outside 2..36000 is refused with "Number of samples must be
//   between 60 - 8000" / "Sampling rate must be between 2 - 36000 Seconds"
//   and the stored value is shown again; start and accept check the rate as
//   typed (fraction kept) and then the samples, refusing with the focus on
//   the value, and close the popup when both are taken; start then opens a
//   data file (StartDataFile with the chooser).
// - Stop: "Are you sure you want to stop?"; yes closes the data file (synced
//   to disk); either answer closes the popup.
// - Changes commConfig.samplesPerFile, commConfig.sampleRate, dataFileOpen.
// - LeaveWhileRecording(control) is the dimming entry of a screen's button
//   that leaves acquisition (the readings table's and the chart's): dimmed
//   while a data file is written, judged on every turn (a roll-over that
//   fails ends the recording on its own) and set only when that changes.
#pragma once

#include <cstdint>

#include "app/toolkit/runner.h"

void AcquisitionSetup();

namespace acquire {

toolkit::Dim LeaveWhileRecording(int16_t leaveControl);

}  // namespace acquire
