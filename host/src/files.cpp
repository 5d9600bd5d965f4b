// Safe reading and writing of the host's files.
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace host {
namespace {

std::string systemReason(int err) { return std::strerror(err ? err : EIO); }

// What a file of this mode is, for messages: "a folder", "a FIFO", ...
std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

std::string notRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  return "it is " + kindOf(mode) + ", not a regular file";
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes out the temporary through `write`; the reason of the first failure.
bool fillTemporary(int fd, const FileWriter& write, std::string& reason) {
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    reason = systemReason(errno);
    close(fd);
    return false;
  }
  errno = 0;
  bool ok = write(f, reason);
  int err = errno;
  if (ok && (std::fflush(f) != 0 || std::ferror(f))) {
    ok = false;
    err = errno;
    reason.clear();
  }
  if (ok && fsync(fileno(f)) != 0) {
    ok = false;
    err = errno;
    reason.clear();
  }
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
    reason.clear();
  }
  if (!ok && reason.empty()) reason = systemReason(err);
  return ok;
}

// Reads up to n bytes into data, fewer only at the end of the file; got says how many.
bool readUpTo(int fd, char* data, size_t n, size_t& got) {
  got = 0;
  while (got < n) {
    const ssize_t r = read(fd, data + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;  // the file shrank meanwhile: what it holds now
    got += size_t(r);
  }
  return true;
}

}  // namespace

int openRegularFile(const std::string& path, std::string& error) {
  // O_NONBLOCK so that opening a FIFO with no writer does not wait for one.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open file (" + systemReason(errno) + ")";
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = path + ": cannot open file (" + systemReason(errno) + ")";
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + ": cannot read file (" + notRegular(st.st_mode) + ")";
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool readRegularFile(const std::string& path, std::string& out, std::string& error) {
  const int fd = openRegularFile(path, error);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = path + ": cannot read file (" + systemReason(errno) + ")";
    close(fd);
    return false;
  }
  std::string data;
  try {
    data.resize(size_t(st.st_size));
  } catch (const std::bad_alloc&) {
    error = path + ": cannot read file (too large to hold in memory)";
    close(fd);
    return false;
  }
  size_t have = 0;
  if (!readUpTo(fd, &data[0], data.size(), have)) {
    error = path + ": cannot read file (" + systemReason(errno) + ")";
    close(fd);
    return false;
  }
  close(fd);
  data.resize(have);
  out = std::move(data);
  return true;
}

bool readRegularFileInPieces(const std::string& path, const PieceReader& take, std::string& error) {
  constexpr size_t kPiece = size_t(1) << 20;
  const int fd = openRegularFile(path, error);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = path + ": cannot read file (" + systemReason(errno) + ")";
    close(fd);
    return false;
  }
  const size_t fileSize = size_t(st.st_size);
  size_t left = fileSize;  // never more than the file had when it was opened
  std::vector<char> buffer(std::max<size_t>(std::min(left, kPiece), 64));
  size_t held = 0;  // the start of a line the last piece did not end
  for (;;) {
    if (held == buffer.size()) buffer.resize(buffer.size() * 2);  // a line longer than the buffer
    const size_t want = std::min(buffer.size() - held, left);
    size_t got = 0;
    if (!readUpTo(fd, buffer.data() + held, want, got)) {
      error = path + ": cannot read file (" + systemReason(errno) + ")";
      close(fd);
      return false;
    }
    left -= got;
    const bool atEnd = got < want || left == 0;
    const std::string_view text(buffer.data(), held + got);
    const size_t cut = atEnd ? text.size() : text.rfind('\n') + 1;  // npos + 1 is 0: no line ends yet
    if (cut > 0 && !take(text.substr(0, cut), fileSize)) break;
    if (atEnd) break;
    held = text.size() - cut;
    std::memmove(buffer.data(), buffer.data() + cut, held);
  }
  close(fd);
  return true;
}

bool nextLine(std::string_view text, size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  const size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) {
    line = text.substr(pos);
    pos = text.size();
    return true;
  }
  line = text.substr(pos, end - pos);
  pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  return true;
}

bool resolveWriteTarget(const std::string& path, std::string& target, std::string& reason) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) {
      if (errno == ENOENT) break;  // a new file (or the dangling end of a link)
      reason = systemReason(errno);
      return false;
    }
    if (!S_ISLNK(st.st_mode)) break;
    std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(p.c_str(), &link[0], link.size());
    if (n < 0) {
      reason = systemReason(errno);
      return false;
    }
    link.resize(size_t(n));
    p = !link.empty() && link[0] == '/' ? link : folderOf(p) + "/" + link;
    if (hops == 39) {
      reason = systemReason(ELOOP);
      return false;
    }
  }
  target = p;
  return true;
}

bool writeFileAtomically(const std::string& path, const FileWriter& write, std::string& reason) {
  if (path.empty()) {
    reason = "no file name";
    return false;
  }
  if (path.back() == '/') {
    reason = "it names a folder, not a file";
    return false;
  }
  std::string target;
  if (!resolveWriteTarget(path, target, reason)) return false;
  struct stat st;
  const bool exists = lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    reason = systemReason(errno);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    reason = notRegular(st.st_mode);
    return false;
  }
  // mkstemps opens with O_CREAT | O_EXCL: it never opens an existing file or follows a link.
  std::string tmp = folderOf(target) + "/." + baseNameOf(target) + ".XXXXXX.tmp";
  const int fd = mkstemps(&tmp[0], 4);
  if (fd < 0) {
    reason = systemReason(errno);
    return false;
  }
  const mode_t mode = exists ? (st.st_mode & 07777) : newFileMode();
  if (fchmod(fd, mode) != 0) {
    reason = systemReason(errno);
    close(fd);
    unlink(tmp.c_str());
    return false;
  }
  if (!fillTemporary(fd, write, reason)) {
    unlink(tmp.c_str());
    return false;
  }
  if (rename(tmp.c_str(), target.c_str()) != 0) {
    reason = systemReason(errno);
    unlink(tmp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool writeFileAtomically(const std::string& path, const std::string& content, std::string& reason) {
  return writeFileAtomically(
      path,
      [&](std::FILE* f, std::string&) { return std::fwrite(content.data(), 1, content.size(), f) == content.size(); },
      reason);
}

}  // namespace host
