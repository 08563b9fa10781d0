// The channel display: what the recorder's own upper and lower displays
// show, and the recorder's front-panel keys, driven from the PC.
//
// Contract
// - ChannelDisplayMenu is the main menu's channel display choice (the main
//   menu opens the link before it and closes it after): panel 11 offers the
//   display panel (ChannelSelectPanel, panel 15) and the keys panel
//   (RecorderKeysPanel, panel 14).
// - Each command goes out with SendCommand / SendSimpleCommand after a
//   pending measurement reply has been read (only while acquisition is
//   active); both panels run AcquisitionStep on every turn.
// - A channel typed for the upper or lower display (UD1, LD1) is scanned for
//   a number (the previous one is kept when the text holds none) and must be
//   1..60, else "Invallid channel number selected" and nothing is sent; a
//   channel the recorder refuses gives the same message.  LD5 and LD6 send
//   the number typed on their popup (panels 13 and 12) as it is.  Each of
//   these popups can be left without sending anything (its Cancel, which
//   Esc presses); displayChannel then stays as it was.  A command that
//   fails on the link gives "Error in communicating with recorder"; other
//   refusals by the recorder are not shown.
// - The keys panel sends one command per press: key k sends KEY_COMMANDS[k].
// - Owns displayChannel.
#pragma once

#include <array>
#include <cstdint>

#include "link/recorder_commands.h"

// The COMMAND_TABLE index each button of the keys panel sends.
inline constexpr std::array<int16_t, 22> KEY_COMMANDS = {
    COMMAND_PS0, COMMAND_PS1, COMMAND_HD0, COMMAND_HD1, COMMAND_MP0, COMMAND_MP1, COMMAND_LS0, COMMAND_LS1,
    COMMAND_MS0, COMMAND_MS1, COMMAND_MS2, COMMAND_MS3, COMMAND_MS4, COMMAND_MS5, COMMAND_MC0, COMMAND_AK0,
    COMMAND_AR0, COMMAND_AC0, COMMAND_IR0, COMMAND_RC0, COMMAND_SU0, COMMAND_SU1,
};

// The channel last entered for the upper or lower display (0 before the
// first), or the number last entered for LD5 / LD6.
extern int16_t displayChannel;

void ChannelDisplayMenu();
void ChannelSelectPanel();
void RecorderKeysPanel();
