// A full disk for tests, without a mount or root: a limit on the size of
// the files this process writes.  A write that would take a file past the
// limit puts in what fits below it and then fails (EFBIG; SIGXFSZ is
// ignored while the limit stands), so a line can be torn as on a disk that
// fills.  Files of other processes, pipes and terminals are not limited.
//
// Contract
// - FileSizeLimit sets the limit at once; Lift() (and the destructor) put
//   the old limit and the old SIGXFSZ handler back.  Ok() is false when the
//   limit could not be set.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace qmtest {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_;
    small.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    if (!set_) std::signal(SIGXFSZ, handler_);
  }
  ~FileSizeLimit() { Lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool Ok() const { return set_; }
  void Lift() {
    if (!set_) return;
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
    set_ = false;
  }

 private:
  struct rlimit saved_ {};
  void (*handler_)(int) = SIG_DFL;
  bool set_ = false;
};

}  // namespace qmtest
