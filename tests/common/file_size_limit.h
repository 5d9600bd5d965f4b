// Makes writes fail as on a full disk, for the life of the object: files of this process can't
// grow beyond `bytes` (writes past it fail with EFBIG instead of raising SIGXFSZ).
#pragma once

#ifdef _WIN32
// Windows has no such limit: the tests that need one are skipped there.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long long) {}
};
#else
#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};
#endif
