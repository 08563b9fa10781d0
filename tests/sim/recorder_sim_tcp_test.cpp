// recorder-sim on TCP (--tcp), as a serial device server or a LAN GPIB
// adapter gives the recorder: spoken to over loopback at the free port it
// took and told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recorder_sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

using qmtest::LinkClient;
using qmtest::RecorderSimProcess;
using qmtest::TempDir;

// Runs the simulator as a child process and talks to it through LinkClient sockets, checking both
// the replies and what the process prints, logs and exits with. Start must succeed before TcpPort,
// Endpoint or Output is used, because with port 0 the number is known only once the process is
// listening. Clients are served one after another, and what a waiting client has sent stays queued
// until its turn. Further cases cover the adapter protocol, a line that drops and returns, a
// hang-up after a set number of lines, and options that make the start fail.
TEST(RecorderSimTcp, ServesOneProgramAtATimeAndTheNextAfter) {
  TempDir dir;
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--tcp", "0", "--log", "sim.log", "--baud", "0"})) << sim.Error();
  EXPECT_NE(sim.Output().find("listening on " + sim.Endpoint() + " (COM2)"), std::string::npos) << sim.Output();
  LinkClient first;
  ASSERT_TRUE(first.Connect(sim.TcpPort()));
  ASSERT_TRUE(first.Write(";\x1bS"));
  EXPECT_EQ(first.ReadLine(), "ER0\r\n");

  // A second program waits while the first is served ...
  LinkClient second;
  ASSERT_TRUE(second.Connect(sim.TcpPort()));
  ASSERT_TRUE(second.Write(";LD1,31\r\n;\x1bS"));
  // The connection and the write have succeeded, so silence is the only sign of waiting; the short
  // timeout bounds how long the test waits for it.
  EXPECT_FALSE(second.ReadLine(0.3));
  // ... and is served once the first has gone, by the same recorder.
  first.Close();
  // ER2 reports the refused ;LD1,31 sent while the first program was still connected, so the
  // queued bytes were executed and not dropped.
  EXPECT_EQ(second.ReadLine(), "ER2\r\n");
  ASSERT_TRUE(sim.WaitForLog(";LD1,31"));
  EXPECT_EQ(sim.LogLines(), (std::vector<std::string>{"STATUS", ";LD1,31", "STATUS"}));
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(RecorderSimTcp, SpeaksTheGpibAdapterProtocolWithGpib) {
  TempDir dir;
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--tcp", "127.0.0.1:0", "--gpib", "--gpib-address", "4"})) << sim.Error();
  EXPECT_NE(sim.Output().find("(GPIB0), 115200 baud"), std::string::npos) << sim.Output();
  LinkClient link;
  ASSERT_TRUE(link.Connect(sim.TcpPort()));
  // With ++auto 0 the adapter fetches nothing by itself, so the reply to ++spoll is the only line
  // that comes back here.
  ASSERT_TRUE(link.Write("++mode 1\n++auto 0\n++eos 3\n++addr 4\n++spoll\n"));
  EXPECT_EQ(link.ReadLine(), "0\r\n");
  // ESC makes the CR and LF after it data for the recorder, while the bare LF ends the adapter's
  // own line. The reply comes with ++read 10, which reads up to character 10, the LF, and so
  // returns one line.
  ASSERT_TRUE(link.Write("TS1\x1b\r\x1b\n\n++trg\nLF01,30\x1b\r\x1b\n\n++read 10\n"));
  EXPECT_EQ(link.ReadLine(), "SC20\r\n");
}

TEST(RecorderSimTcp, PulledOutItRefusesConnectionsThenListensAgainOnTheSamePort) {
  TempDir dir;
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--tcp", "0", "--baud", "0", "--unplug-after", "1", "--unplug-for", "3"}))
      << sim.Error();
  LinkClient link;
  ASSERT_TRUE(link.Connect(sim.TcpPort()));
  ASSERT_TRUE(link.Write(";\x1bS"));
  EXPECT_EQ(link.ReadLine(), "ER0\r\n");
  // The connection ends, and while the line is out nothing listens.
  EXPECT_FALSE(link.ReadLine(2)) << "the connection was not closed";
  LinkClient refused;
  EXPECT_FALSE(refused.Connect(sim.TcpPort()));
  // Plugged in again, the recorder answers on the same port.
  LinkClient again;
  bool connected = false;
  // Up to 200 tries with 50 ms between them give about 10 seconds, well beyond the 3 seconds the
  // line stays out.
  for (int i = 0; i < 200 && !connected; ++i) {
    connected = again.Connect(sim.TcpPort());
    if (!connected) usleep(50000);
  }
  ASSERT_TRUE(connected) << sim.Output();
  ASSERT_TRUE(again.Write(";\x1bS"));
  EXPECT_EQ(again.ReadLine(), "ER0\r\n");
  EXPECT_NE(sim.Output().find("recorder-sim: plugged in again"), std::string::npos);
}

TEST(RecorderSimTcp, HangsUpAfterTheGivenNumberOfLinesOnceTheyAreSent) {
  TempDir dir;
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--tcp", "0", "--hangup-after", "2"})) << sim.Error();
  LinkClient link;
  ASSERT_TRUE(link.Connect(sim.TcpPort()));
  // Three requests go out in one write, so the missing third reply comes from the hang-up and not
  // from a missing request.
  ASSERT_TRUE(link.Write(";\x1bS;\x1bS;\x1bS"));
  EXPECT_EQ(link.ReadLine(), "ER0\r\n");
  EXPECT_EQ(link.ReadLine(), "ER0\r\n");
  EXPECT_FALSE(link.ReadLine(0.5)) << "nothing after the hang-up";
  EXPECT_EQ(sim.WaitForExit(), 0);
}

TEST(RecorderSimTcp, AnAddressItCannotHaveEndsWithAMessage) {
  TempDir dir;
  // The holder must outlive the loop: its listening port is what makes the last case fail.
  RecorderSimProcess holder;
  ASSERT_TRUE(holder.Start(dir.Path(), {"--tcp", "0"})) << holder.Error();
  struct Case {
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {{"--tcp", "bench:x"}, "--tcp takes [HOST:]PORT, PORT 0-65535"},
      {{"--tcp", "70000"}, "--tcp takes [HOST:]PORT, PORT 0-65535"},
      {{"--tcp", holder.Endpoint()}, "cannot listen on 127.0.0.1:" + std::to_string(holder.TcpPort())},
  };
  for (const Case& c : cases) {
    RecorderSimProcess sim;
    EXPECT_FALSE(sim.Start(dir.Path(), c.options));
    EXPECT_NE(sim.Error().find(c.message), std::string::npos) << sim.Error();
  }
}

}  // namespace
