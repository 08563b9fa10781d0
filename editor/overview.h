// The channel overview (panel 38, menu item 2) and the computation overview
// (panel 37, menu item 258): read-only pages of ten channels with the
// settings that matter most.
//
// Contract
// - Each routine shows the page that starts at its kept first channel,
//   turns pages with its three page buttons and returns the menu-item number
//   the operator chose; it never changes the model.  1024 when the panel
//   cannot be loaded (after "Error in reading VUVOR.UIR") or the toolkit
//   gives no more events.
// - overviewFirstChannel (1, 11 or 21) and computationOverviewFirstChannel
//   (31, 41 or 51) keep the page from one visit to the next, across editor
//   runs too.
// - The page buttons of channels the recorder lacks are dimmed: the second
//   with channelCount <= 10, the third with channelCount <= 20.
// - ChannelOverviewFill and ComputationOverviewFill write one page.
#pragma once

#include <cstdint>

extern int16_t overviewFirstChannel;
extern int16_t computationOverviewFirstChannel;

int16_t ChannelOverviewRun(int16_t menuBar);
int16_t ComputationOverviewRun(int16_t menuBar);
void ChannelOverviewFill(int16_t panel, int16_t first);
void ComputationOverviewFill(int16_t panel, int16_t first);
