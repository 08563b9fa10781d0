// Test helpers around recorder-sim, the recorder emulator: recorder-sim
// started as a child process in a directory of the test's (a TempDir,
// tests/support/temp_dir.h), and a raw client of its link file.
//
// Contract
// - RecorderSimProcess::Start() runs recorder-sim (the binary built with
//   this tree, QM_RECORDER_SIM_PATH) in the given directory with the given
//   options and returns once the link file (COM2, COMn for --port n, GPIB0
//   for --gpib) exists there, or with --tcp once it listens (Endpoint() is
//   then the HOST:PORT it told, for --tcp 0 the free port it took); false
//   when it exits first or is not ready within 10 s (Error() says why, with
//   the emulator's output).
// - Stop() ends it with SIGTERM (SIGKILL after 10 s) and returns its exit
//   status (-1 when it was not running or was killed); the destructor stops
//   a running emulator.  recorder-sim removes its link file on the way out.
//   It also gets SIGTERM when the thread that started it ends, so a crashed
//   test leaves no emulator behind: start it from the thread that runs the
//   test.
// - The log (--log FILE, relative to the directory) is written a line per
//   command as the commands arrive; ReadLog()/LogLines() read it as it is
//   now, WaitForLog() waits until a line equal to the given text is there.
// - LinkClient opens a link file raw, as the program's serial port does, or
//   connects to a TCP endpoint, and reads and writes with a time-out, never
//   blocking for good.
// - Nothing here uses fixed paths or ports, so tests run in parallel.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmtest {

// The recorder-sim binary of this build.
std::string RecorderSimPath();

class RecorderSimProcess {
 public:
  RecorderSimProcess() = default;
  ~RecorderSimProcess();
  RecorderSimProcess(const RecorderSimProcess&) = delete;
  RecorderSimProcess& operator=(const RecorderSimProcess&) = delete;

  bool Start(const std::string& dir, const std::vector<std::string>& options = {});
  int Stop();
  // Waits for the emulator to end by itself (a hang-up fault); returns its
  // exit status, or -1 when it still runs after timeoutSeconds.
  int WaitForExit(double timeoutSeconds = 10);
  bool Running();

  pid_t Pid() const { return pid_; }
  const std::string& LinkPath() const { return linkPath_; }
  // With --tcp: "127.0.0.1:PORT" as recorder-sim told it, and the port.
  const std::string& Endpoint() const { return endpoint_; }
  int TcpPort() const { return tcpPort_; }
  const std::string& Error() const { return error_; }
  // What recorder-sim wrote to its standard output and error so far.
  std::string Output() const;

  std::string LogPath() const { return logPath_; }
  std::string ReadLog() const;
  std::vector<std::string> LogLines() const;
  bool WaitForLog(const std::string& line, double timeoutSeconds = 10) const;

 private:
  pid_t pid_ = -1;
  bool Ready(bool tcp);

  std::string linkPath_;
  std::string endpoint_;
  int tcpPort_ = 0;
  std::string logPath_;
  std::string outputPath_;
  std::string error_;
};

class LinkClient {
 public:
  LinkClient() = default;
  ~LinkClient();
  LinkClient(const LinkClient&) = delete;
  LinkClient& operator=(const LinkClient&) = delete;

  bool Open(const std::string& path);
  // Connects to 127.0.0.1:port (within 5 s).
  bool Connect(int port);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(std::string_view bytes);
  // The next line up to and including its LF; nothing on time-out (what
  // came of a partial line stays for the next read).
  std::optional<std::string> ReadLine(double timeoutSeconds = 5);
  // Lines up to and including the first one that begins with prefix.
  std::optional<std::vector<std::string>> ReadLinesUntil(std::string_view prefix,
                                                         double timeoutSeconds = 10);
  // Exactly n bytes, or nothing on time-out.
  std::optional<std::string> ReadBytes(size_t n, double timeoutSeconds = 5);
  // Whatever arrives until the line has been quiet for quietSeconds.
  std::string ReadQuiet(double quietSeconds);
  int Fd() const { return fd_; }

 private:
  bool Fill(double deadline);
  int fd_ = -1;
  bool socket_ = false;
  std::string buffer_;
};

}  // namespace qmtest
