// Safe reading and writing of the host's files.
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace host {
namespace {

std::string systemReason(int err) { return std::strerror(err ? err : EIO); }

#ifdef _WIN32
// Windows: no FIFOs in the file system, no modes beyond read-only, no O_NOFOLLOW; a rename does
// not replace an existing file, MoveFileEx does. Files are opened in binary mode, never inherited.
constexpr int kReadFlags = O_RDONLY | O_BINARY | O_NOINHERIT;

std::string windowsReason(DWORD code) {
  char text[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.')) text[--n] = 0;
  return n > 0 ? std::string(text) : "system error " + std::to_string(code);
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// "C:" and "C:\\": a drive's prefix, which a folder keeps.
size_t drivePrefix(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])) ? 2 : 0;
}
#else
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;  // a FIFO with no writer must not block the open

bool isSeparator(char c) { return c == '/'; }

size_t drivePrefix(const std::string&) { return 0; }
#endif

size_t lastSeparator(const std::string& path) {
  for (size_t i = path.size(); i > drivePrefix(path); --i)
    if (isSeparator(path[i - 1])) return i - 1;
  return std::string::npos;
}

// What a file of this mode is, for messages: "a folder", "a FIFO", ...
std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
#ifdef S_ISBLK
  if (S_ISBLK(mode)) return "a block device";
#endif
#ifdef S_ISSOCK
  if (S_ISSOCK(mode)) return "a socket";
#endif
  return "a special file";
}

std::string notRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  return "it is " + kindOf(mode) + ", not a regular file";
}

std::string folderOf(const std::string& path) {
  const size_t drive = drivePrefix(path);
  const size_t slash = lastSeparator(path);
  if (slash == std::string::npos) return drive ? path.substr(0, drive) + "." : ".";
  if (slash == drive) return path.substr(0, drive + 1);  // the root, of the drive on Windows
  return path.substr(0, slash);
}


#ifndef _WIN32
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}
#endif

// Makes the temporary beside target, exclusively: it never opens an existing file or follows a
// link. Its descriptor, or -1 with the system's reason.
int makeTemporary(const std::string& target, std::string& tmp, std::string& reason) {
  const std::string stem = joinPath(folderOf(target), "." + fileNameOf(target) + ".");
#ifdef _WIN32
  static unsigned long long counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    unsigned long long mix = (static_cast<unsigned long long>(now.QuadPart) ^ (++counter * 0x9E3779B97F4A7C15ull)) +
                             GetCurrentProcessId();
    std::string unique;
    for (int i = 0; i < 6; ++i, mix /= 36) unique += "0123456789abcdefghijklmnopqrstuvwxyz"[mix % 36];
    tmp = stem + unique + ".tmp";
    const int fd = _open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY | O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  reason = systemReason(errno);
  return -1;
#else
  tmp = stem + "XXXXXX.tmp";
  const int fd = mkstemps(&tmp[0], 4);  // O_CREAT | O_EXCL
  if (fd < 0) reason = systemReason(errno);
  return fd;
#endif
}

// Makes what was written reach the disk.
int syncFile(int fd) {
#ifdef _WIN32
  return _commit(fd);
#else
  return fsync(fd);
#endif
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
  if (ok && syncFile(fileno(f)) != 0) {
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
    // In pieces of at most 1 GiB: Windows' read counts in unsigned int.
    const size_t piece = std::min<size_t>(n - got, size_t(1) << 30);
    const auto r = read(fd, data + got, static_cast<unsigned>(piece));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;  // the file shrank meanwhile: what it holds now
    got += size_t(r);
  }
  return true;
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& relative) {
  std::string path = folder + "/" + relative;
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = lastSeparator(path);
  return slash == std::string::npos ? path.substr(drivePrefix(path)) : path.substr(slash + 1);
}

std::string withoutTrailingSeparators(const std::string& path) {
  std::string p = path;
  while (p.size() > drivePrefix(p) + 1 && isSeparator(p.back())) p.pop_back();
  return p;
}

int openRegularFile(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), kReadFlags);
  if (fd < 0) {
    const int err = errno;
#ifdef _WIN32
    // Windows refuses to open a folder at all: said as elsewhere.
    struct stat st;
    if (err == EACCES && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      error = path + ": cannot read file (" + notRegular(st.st_mode) + ")";
      return -1;
    }
#endif
    error = path + ": cannot open file (" + systemReason(err) + ")";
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
#ifndef _WIN32
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
#endif
  return fd;
}

void closeFile(int fd) { close(fd); }

namespace {

// Opens a regular file for reading and answers its descriptor and its size when opened; -1 with
// error set otherwise.
int openWithSize(const std::string& path, size_t& size, std::string& error) {
  const int fd = openRegularFile(path, error);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = path + ": cannot read file (" + systemReason(errno) + ")";
    close(fd);
    return -1;
  }
  size = size_t(st.st_size);
  return fd;
}

}  // namespace


bool readRegularFile(const std::string& path, std::string& out, std::string& error) {
  size_t fileSize = 0;
  const int fd = openWithSize(path, fileSize, error);
  if (fd < 0) return false;
  std::string data;
  try {
    data.resize(fileSize);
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
  size_t fileSize = 0;
  const int fd = openWithSize(path, fileSize, error);
  if (fd < 0) return false;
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
#ifdef _WIN32
  // Links (symbolic links, junctions) are reparse points: the system follows the whole chain.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      reason = windowsReason(code);
      return false;
    }
    target = path;  // a new file
    return true;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    target = path;
    return true;
  }
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Windows does not tell where a dangling link points without reading the reparse data.
    reason = "it is a link whose target cannot be opened (" + windowsReason(GetLastError()) + ")";
    return false;
  }
  std::string final(MAX_PATH, '\0');
  DWORD n = GetFinalPathNameByHandleA(h, &final[0], DWORD(final.size()), FILE_NAME_NORMALIZED);
  if (n >= final.size()) {
    final.resize(n + 1);
    n = GetFinalPathNameByHandleA(h, &final[0], DWORD(final.size()), FILE_NAME_NORMALIZED);
  }
  const DWORD code = GetLastError();
  CloseHandle(h);
  if (n == 0 || n >= final.size()) {
    reason = windowsReason(code);
    return false;
  }
  final.resize(n);
  if (final.rfind("\\\\?\\UNC\\", 0) == 0) final = "\\\\" + final.substr(8);
  else if (final.rfind("\\\\?\\", 0) == 0) final = final.substr(4);
  target = final;
  return true;
#else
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
#endif
}

bool writeFileAtomically(const std::string& path, const FileWriter& write, std::string& reason) {
  if (path.empty()) {
    reason = "no file name";
    return false;
  }
  if (isSeparator(path.back())) {
    reason = "it names a folder, not a file";
    return false;
  }
  std::string target;
  if (!resolveWriteTarget(path, target, reason)) return false;
  struct stat st;
#ifdef _WIN32
  const bool exists = stat(target.c_str(), &st) == 0;  // target has no link left to follow
#else
  const bool exists = lstat(target.c_str(), &st) == 0;
#endif
  if (!exists && errno != ENOENT) {
    reason = systemReason(errno);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    reason = notRegular(st.st_mode);
    return false;
  }
  std::string tmp;
  const int fd = makeTemporary(target, tmp, reason);
  if (fd < 0) return false;
#ifndef _WIN32
  const mode_t mode = exists ? (st.st_mode & 07777) : newFileMode();
  if (fchmod(fd, mode) != 0) {
    reason = systemReason(errno);
    close(fd);
    unlink(tmp.c_str());
    return false;
  }
#endif
  if (!fillTemporary(fd, write, reason)) {
    unlink(tmp.c_str());
    return false;
  }
#ifdef _WIN32
  if (!MoveFileExA(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    reason = windowsReason(GetLastError());
    unlink(tmp.c_str());
    return false;
  }
#else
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
#endif
  return true;
}

bool writeFileAtomically(const std::string& path, const std::string& content, std::string& reason) {
  return writeFileAtomically(
      path,
      [&](std::FILE* f, std::string&) { return std::fwrite(content.data(), 1, content.size(), f) == content.size(); },
      reason);
}

}  // namespace host
