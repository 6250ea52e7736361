// File helpers: whole-file reads, atomic whole-file writes, folder checks.
#pragma once

#include <sys/types.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace miravon {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole file, or nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path);

// At most max_bytes from the start of the file, or nullopt when it cannot be read.
std::optional<std::string> ReadFileHead(const std::string& path, std::size_t max_bytes);

// Writes bytes to a temporary file beside path, flushes it and renames it over path, so a crash
// never leaves half a file. New files get the given permission bits; an existing file keeps its
// own. Throws FileError on failure, leaving the old file as it was.
void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t new_mode = 0644);

bool FileExists(const std::string& path) noexcept;  // a regular file (or a link to one)
// Anything at all at path: a file, a folder, a named pipe, a device...
bool PathExists(const std::string& path) noexcept;
bool DirectoryExists(const std::string& path) noexcept;
// Creates one folder level; true when it exists afterwards.
bool CreateFolder(const std::string& path) noexcept;
// Creates every missing level; true when it exists afterwards.
bool CreateFolderPath(const std::string& path) noexcept;

enum class EntryKind { kAny, kFile };

// The path of the entry of folder whose name equals name without regard to the case of ASCII
// letters: the exact spelling wins, else the first other spelling in byte order. kFile takes
// regular files only. nullopt when there is none. Names made by users or other programs on a
// case-sensitive file system are looked up this way.
std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view name,
                                            EntryKind kind);

// Ensures a folder text ends in "/".
std::string WithTrailingSlash(std::string folder);

}  // namespace miravon
