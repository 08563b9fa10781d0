// The recorder link to a serial device server and a LAN GPIB adapter: ports
// mapped to TCP endpoints, against a scripted far end on a loopback port of
// the test's own.  A connection that cannot be had, is silent or is lost
// fails as the line it stands for fails; lines keep the serial port's rules.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "link/comm_config.h"
#include "link/endpoints.h"
#include "link/gpib.h"
#include "link/link_cause.h"
#include "link/link_trace.h"
#include "link/recorder_link.h"
#include "link/serial_port.h"
#include "tests/link/line_rules.h"
#include "tests/link/tcp_peer.h"
#include "tests/support/silent_backend.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string STATUS_REQUEST = ";\x1bS";

int16_t OpenSerial() { return LinkOpen(0, 2, 9600, 8, 0, 1, 1, 0x2F8, 3); }
int16_t OpenGpib() { return LinkOpen(1, 0, 9600, 8, 0, 1, 1, 0, 0); }

void Map(const std::string& mapping) {
  std::string error;
  ASSERT_TRUE(qmlink::MapPortToEndpoint(mapping, error)) << error;
}

// A loopback port that is bound but not listening: connecting is refused,
// and no one else can take the port while it is held.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) == 0)
      port_ = ntohs(at.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

int UnknownHost(const char*, const char*, const addrinfo*, addrinfo** result) {
  *result = nullptr;
  return EAI_NONAME;
}

class TcpLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { backend_.virtualClock = true; }
  void TearDown() override {
    LinkClose();
    qmlink::ClearPortEndpoints();
    qmlink::SetSystemCalls(nullptr);
  }
  qmtest::WorkDir dir_;
  qmtest::SilentBackend backend_;
};

TEST_F(TcpLinkTest, EndpointsThatFailGiveTheNumbersOfTheLineTheyStandFor) {
  enum Fault { REFUSED, UNKNOWN_HOST, SILENT };
  struct Case {
    const char* name;
    bool gpib;
    Fault fault;
    int16_t result;
    int16_t error;
  };
  const Case cases[] = {
      {"RS-232 refused", false, REFUSED, -2, LINK_ERR_SERIAL_BASE + SERIAL_ERR_REFUSED},
      {"RS-232 unknown host", false, UNKNOWN_HOST, -2, LINK_ERR_SERIAL_BASE + SERIAL_ERR_HOST_UNKNOWN},
      {"RS-232 silent", false, SILENT, -3, LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT},
      {"GPIB refused", true, REFUSED, -2, LINK_ERR_GPIB_BASE + GPIB_ERR_REFUSED},
      {"GPIB unknown host", true, UNKNOWN_HOST, -2, LINK_ERR_GPIB_BASE + GPIB_ERR_HOST_UNKNOWN},
      {"GPIB silent", true, SILENT, -2, LINK_ERR_GPIB_BASE + GPIB_ERR_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefusingPort refusing;
    TcpPeer silent;
    qmlink::SystemCalls calls = qmlink::RealSystemCalls();
    calls.resolve = UnknownHost;
    std::string endpoint = "127.0.0.1:" + std::to_string(c.fault == REFUSED ? refusing.Port() : silent.Port());
    if (c.fault == UNKNOWN_HOST) {
      endpoint = "bench7.invalid:4001";
      qmlink::SetSystemCalls(&calls);
    }
    Map((c.gpib ? "GPIB0=" : "COM2=") + endpoint);
    EXPECT_EQ(c.gpib ? OpenGpib() : OpenSerial(), c.result);
    EXPECT_EQ(linkError, c.error);
    EXPECT_EQ(recorderLink.handle, -1);
    EXPECT_TRUE(LinkLineGone());
    if (c.fault == SILENT) {
      // The request went out on the connection; nobody answered it.
      EXPECT_NE(silent.ReceivedUntil(c.gpib ? "++spoll\n" : STATUS_REQUEST).find(c.gpib ? "++spoll\n" : STATUS_REQUEST),
                std::string::npos);
    }
    qmlink::SetSystemCalls(nullptr);
    qmlink::ClearPortEndpoints();
  }
  // The operator is told as for a port that fails.
  RefusingPort refusing;
  Map("COM2=127.0.0.1:" + std::to_string(refusing.Port()));
  commConfig = CommConfigDefaults();
  EXPECT_EQ(RecorderConnect(), 1);
  EXPECT_EQ(backend_.messages, std::vector<std::string>{"Error in communicating with recorder"});
}

TEST_F(TcpLinkTest, Rs232OverTcpKeepsTheSerialLineRules) {
  TcpPeer server;
  // Another port's map leaves COM2 alone; COM2's own is used.
  Map("COM3=127.0.0.1:1");
  Map("COM2=localhost:" + std::to_string(server.Port()));
  server.On(STATUS_REQUEST, "ER0\r\n");
  ASSERT_EQ(OpenSerial(), 0);
  EXPECT_EQ(recorderLink.transport, 0);
  EXPECT_EQ(recorderLink.handle, 2);

  ExpectLinesLoseTheLineFeedBefore(server);
  char line[16];

  // The status request, the trigger and a command go out as on the port.
  server.On(STATUS_REQUEST, "ER2\r\n");
  EXPECT_EQ(LinkStatus(), 2);
  EXPECT_EQ(LinkTrigger(), 0);
  EXPECT_EQ(LinkWrite("FM0,01,30\r\n", 11), 0);
  EXPECT_NE(server.ReceivedUntil("FM0,01,30\r\n").find(STATUS_REQUEST + "\x1bTFM0,01,30\r\n"), std::string::npos);

  // What has come and not been read is dropped; the next read is its own.
  server.On("old", "STALE\r\nLATE\r\n");
  ASSERT_EQ(LinkWrite("old", 3), 0);
  for (int i = 0; i < 500 && LinkInputCount() < 14; ++i) usleep(1000);
  ASSERT_EQ(LinkInputCount(), 14);  // the status reply's LF, then "STALE\r\nLATE\r\n"
  LinkDropInput();
  EXPECT_EQ(linkError, 0);
  EXPECT_EQ(LinkInputCount(), 0);
  server.On("new", "OWN\r\n");
  ASSERT_EQ(LinkWrite("new", 3), 0);
  ASSERT_EQ(LinkReadLine(line, 14, 13), 0);
  EXPECT_STREQ(line, "OWN");

  // Silence is the port's time-out, at the time-out set; the buffer holds
  // the empty string.
  LinkSetTimeout(0);
  qmlink::SetTimeout(0.05, GPIB_TIMEOUT_NORMAL);
  EXPECT_EQ(LinkReadLine(line, 14, 13), -3);
  EXPECT_EQ(linkError, LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT);
  EXPECT_STREQ(line, "");
  EXPECT_FALSE(LinkLineGone());  // a silent recorder is no line gone
  EXPECT_EQ(server.Connections(), 1);
}

TEST_F(TcpLinkTest, TheTraceSaysWhereAMappedPortIs) {
  TcpPeer server;
  Map("COM2=127.0.0.1:" + std::to_string(server.Port()));
  server.On(STATUS_REQUEST, "ER0\r\n");
  std::string error;
  ASSERT_TRUE(qmlink::TraceStart(dir_.Path() + "/link.trace", "qm test", error)) << error;
  ASSERT_EQ(OpenSerial(), 0);
  LinkClose();
  qmlink::TraceStop();
  std::ifstream file(dir_.Path() + "/link.trace");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find(" open COM2 9600 8N1 at 127.0.0.1:" + std::to_string(server.Port()) + "\n"),
            std::string::npos)
      << text.str();
}

TEST_F(TcpLinkTest, ALostConnectionIsALineGoneAndOpensAgain) {
  struct Case {
    const char* name;
    bool gpib;
    int16_t result;
    int16_t error;
  };
  const Case cases[] = {
      {"RS-232", false, -3, LINK_ERR_SERIAL_BASE + SERIAL_ERR_HANGUP},
      {"GPIB", true, -2, LINK_ERR_GPIB_BASE + GPIB_ERR_SYSTEM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TcpPeer server;
    Map((c.gpib ? "GPIB0=127.0.0.1:" : "COM2=127.0.0.1:") + std::to_string(server.Port()));
    for (int i = 0; i < 2; ++i) {
      if (c.gpib) {
        server.On("++spoll\n", "0\r\n");  // the poll of opening
        server.On("++spoll\n", "0\r\n");  // the status probe
      } else {
        server.On(STATUS_REQUEST, "ER0\r\n");
      }
    }
    ASSERT_EQ(c.gpib ? OpenGpib() : OpenSerial(), 0);
    server.Drop();
    char line[16];
    EXPECT_EQ(LinkReadLine(line, 14, 13), c.result);
    EXPECT_EQ(linkError, c.error);
    EXPECT_TRUE(LinkLineGone());
    // Opened again (as the acquisition does when a reading falls due), the
    // link has a new connection and the recorder answers.
    ASSERT_EQ(c.gpib ? OpenGpib() : OpenSerial(), 0);
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_FALSE(LinkLineGone());
    EXPECT_TRUE(server.AllAnswered());
    LinkClose();
    qmlink::ClearPortEndpoints();
  }
}

}  // namespace
