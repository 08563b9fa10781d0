// A measurement reply that lacks channels, from a scripted far end of the
// line: the reading is taken once the input stops growing, and the channels
// the reply lacks are written as failed readings, never as the values of the
// reading before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "acquire/acquisition.h"
#include "acquire/acquisition_buffers.h"
#include "acquire/data_file.h"
#include "link/comm_config.h"
#include "link/recorder_link.h"
#include "settings/model.h"
#include "tests/link/pty_peer.h"
#include "tests/support/settings_model.h"
#include "tests/support/silent_backend.h"
#include "tests/support/temp_dir.h"

namespace {

// One channel line of a reply: kind, a blank or 'E' on the last line, six
// blank marks, the channel, its unit and the value.
std::string ChannelLine(int channel, bool last, const char* value) {
  char line[64];
  std::snprintf(line, sizeof line, "V%c            %02d mV    ,%s\r\n", last ? 'E' : ' ', channel, value);
  return line;
}

TEST(Reply, AShortReplyWritesTheFailedValueForTheChannelsItLacks) {
  qmtest::WorkDir dir("qm-acquire-reply");
  qmtest::ClearSettingsModel();
  ASSERT_EQ(AllocateAcquisitionBuffers(), 0);
  commConfig = CommConfigDefaults();
  generalSettings.channelCount = 3;
  for (int n = 1; n <= 3; ++n) recorderSettings.channelRanges->inputType[n] = INPUT_VOLT;
  qmtest::SilentBackend backend;
  backend.virtualClock = true;

  PtyPeer peer("COM2");
  const std::string head = "DATE26/01/01\r\nTIME08:00:02\r\n";
  peer.On(";\x1bS", "ER0\r\n");
  peer.On("FM0,01,03", head + ChannelLine(1, false, "+1.5") + ChannelLine(2, false, "+2.5") + ChannelLine(3, true, "+3.5"));
  peer.On("FM0,01,03", head + ChannelLine(1, true, "+9.5"));
  ASSERT_EQ(LinkOpenConfigured(), 0);

  dataFile.dataDirectory[0] = '\0';
  acquire::BeginAcquisition();
  ASSERT_EQ(acquisition.acquisitionChannels, 3);
  dataFile.dataFileOpen = StartDataFile(0);
  ASSERT_EQ(dataFile.dataFileOpen, 1);
  for (int turn = 0; turn < 400 && acquire::ReadingsThisRun() < 2; ++turn) {
    backend.virtualSeconds += 0.05;
    AcquisitionStep();
    // The far end answers in real time: while a reply is awaited, the virtual
    // clock moves on only once the far end has answered the status request
    // and every measurement request sent so far.
    if (acquisition.acquisitionState == 1) {
      const size_t requests = acquire::ReadingsThisRun() + 1;
      peer.ReceivedUntilCount("FM0,01,03", requests);
      peer.WaitAnswered(1 + requests);
    }
    usleep(1000);  // and the answer has crossed the line
  }
  acquire::EndAcquisition();
  LinkClose();

  EXPECT_EQ(acquire::ReadingsThisRun(), 2u);
  EXPECT_TRUE(peer.AllAnswered());
  EXPECT_EQ(qmtest::ReadFile(dir.File("01010800.PRN")),
            "\"Date\",\"Time\",1,2,3,\r\n"
            "\"01-01-2026\",\"08:00:02\",1.5,2.5,3.5,\r\n"
            "\"01-01-2026\",\"08:00:04\",9.5,-99999.898438,-99999.898438,\r\n");
  EXPECT_EQ(readingHistory[0][1], FAILED_READING_VALUE);
}

}  // namespace
