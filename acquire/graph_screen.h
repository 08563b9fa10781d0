// The chart screen (panel 8) and its set-up popup (panel 7).
//
// Contract
// - GraphScreen returns 1 when the operator asks for the readings table, 0
//   when he leaves acquisition, -1 when the panel cannot be loaded (after
//   "Error in reading VUVOR.UIR").  It runs AcquisitionStep on every turn.
// - It draws the graphed channels (commConfig.graphedChannels) as up to eight
//   traces over the readings of this run, the newest 200 across the chart,
//   the chart running from 0 to commConfig.chartFullScale; a slot without a
//   channel, whose channel the latest reply skips, or whose channel this run
//   does not acquire (past acquisitionChannels), draws nothing on this
//   screen (the configuration keeps it).  Beside the chart: the scaling
//   channel's eleven labels; below it the times of the oldest and the newest
//   point, each trace's channel and the scaling channel.  A new reading adds
//   one point; the set-ups redraw the whole chart.
// - The leave button is dimmed while a data file is written and follows
//   dataFileOpen on every turn.
// - GraphSetup edits the slots and the scaling channel, refusing through
//   the live popups: "Channel number must be between 1-60" / "or 0 for no
//   channel", "Skipped channels cannot be graphed", "You can only scale for
//   graphed channels".  A scaling channel that none of the slots holds
//   becomes 0 when the chart screen opens.
#pragma once

#include <cstdint>

int16_t GraphScreen();
void GraphSetup();
