// Reading and writing the host's files safely: every reader takes its input through
// readRegularFile, readRegularFileInPieces or openRegularFile, every writer its output through
// writeFileAtomically.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace host {

// The path of relative (names joined by '/') inside folder, the one way the host makes a path of
// pieces: folder + '/' + relative on POSIX systems; on Windows joined with '\\' and every '/'
// turned into '\\', as the system itself writes paths there.
std::string joinPath(const std::string& folder, const std::string& relative);
// The last name of path: what follows its last separator ('/', on Windows '\\' too).
std::string fileNameOf(const std::string& path);
// path without the separators it ends in (a root stays).
std::string withoutTrailingSeparators(const std::string& path);

// Opens path for reading when it is a regular file (following links) and answers its descriptor;
// anything else (a folder, a FIFO, a device, a socket) is refused without blocking on it. On
// failure -1, and error reads "PATH: reason".
int openRegularFile(const std::string& path, std::string& error);
// Closes a descriptor that openRegularFile gave.
void closeFile(int fd);

// Reads a regular file whole into out. Never reads more than the size the file had when it was
// opened, so a file that grows while it is read cannot make it grow without bound. On failure
// out is left as it was and error reads "PATH: reason".
bool readRegularFile(const std::string& path, std::string& out, std::string& error);

// Takes the next piece of a file: whole lines, each piece ending after a '\n' (the last one at
// the end of the file); fileSize is the size the file had when it was opened. False stops reading.
using PieceReader = std::function<bool(std::string_view lines, size_t fileSize)>;

// Reads a regular file as readRegularFile does, but a piece at a time through one buffer that
// stays in the cache instead of all of it into fresh memory. A line longer than a piece makes
// the buffer grow. On failure error reads "PATH: reason"; a reader that stops is no failure.
bool readRegularFileInPieces(const std::string& path, const PieceReader& take, std::string& error);

// The line of text starting at pos, without its end (LF, CRLF or a lone CR); pos moves past the
// line end. False when pos is at the end of text.
bool nextLine(std::string_view text, size_t& pos, std::string_view& line);

// Writes the whole file to `file`; false with a reason (naming no path) when it cannot. Errors of
// the stream itself (a full disk) are also caught by the caller of the writer.
using FileWriter = std::function<bool(std::FILE* file, std::string& reason)>;

// Replaces path with what `write` writes, atomically: the content goes to a temporary made
// exclusively (mkstemp, never through a link) in the target's folder, reaches the disk, and is
// renamed over the target; a failure removes that temporary and nothing else. A link at path is
// written through: its final target is replaced and the link stays. A target that exists and is
// not a regular file (a folder, a FIFO, a device) is refused. A new file gets the usual mode
// (0666 less the umask), a replaced one keeps its own. On failure the reason names no path and
// ends in the system's reason where there is one ("No space left on device").
bool writeFileAtomically(const std::string& path, const FileWriter& write, std::string& reason);
bool writeFileAtomically(const std::string& path, const std::string& content, std::string& reason);

// The file a write to path replaces: path with its links followed (the last one may dangle).
// False with a reason on a loop of links or a failing look-up.
bool resolveWriteTarget(const std::string& path, std::string& target, std::string& reason);

}  // namespace host
