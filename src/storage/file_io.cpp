// SPDX-License-Identifier: MIT
#include "storage/file_io.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
constexpr int kNoFollow = 0;
constexpr int kNonBlocking = 0;
int Open(const std::filesystem::path& path, int flags) {
  return _wopen(path.c_str(), flags | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int Close(int fd) {
  return _close(fd);
}
long long Write(int fd, const char* data, std::size_t size) {
  return _write(fd, data, static_cast<unsigned>(size));
}
long long Read(int fd, char* data, std::size_t size) {
  return _read(fd, data, static_cast<unsigned>(size));
}
bool FlushToDisk(int fd) {
  return _commit(fd) == 0;
}
#else
constexpr int kNoFollow = O_NOFOLLOW;
constexpr int kNonBlocking = O_NONBLOCK;
int Open(const std::filesystem::path& path, int flags) {
  return ::open(path.c_str(), flags | O_CLOEXEC, 0666);
}
int Close(int fd) {
  return ::close(fd);
}
long long Write(int fd, const char* data, std::size_t size) {
  return ::write(fd, data, size);
}
long long Read(int fd, char* data, std::size_t size) {
  return ::read(fd, data, size);
}
bool FlushToDisk(int fd) {
  return ::fsync(fd) == 0;
}
#endif

// Sends the bytes just written on their way to the disk without waiting for them, so a long file's
// last flush finds most of it there and the disk works while the next part is made.
void StartWriteBack(int fd, long long offset, std::size_t size) {
#ifdef __linux__
  ::sync_file_range(fd, offset, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
  (void)fd, (void)offset, (void)size;
#endif
}

// A power cut right after the rename must not bring back the old directory entry.
void FlushFolder(const std::filesystem::path& folder) {
#ifndef _WIN32
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
#else
  (void)folder;
#endif
}

// A name beside the target that nobody can have planted in advance: it is created exclusively,
// so an existing file or link of that name makes the next name be tried instead of being opened.
int CreateTemporary(const std::filesystem::path& target, std::filesystem::path& temp) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
    temp = target;
    temp += suffix;
    int fd = Open(temp, O_WRONLY | O_CREAT | O_EXCL | kNoFollow);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::string_view part) {
  std::size_t done = 0;
  while (done < part.size()) {
    long long n = Write(fd, part.data() + done, part.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Up to `size` bytes read into `data`, none at the file's end. A failed read closes `fd` and
// raises its error.
std::size_t ReadSome(int fd, char* data, std::size_t size) {
  for (;;) {
    const long long got = Read(fd, data, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    const int error = errno;
    Close(fd);
    throw FileError(error, true);
  }
}

// Removes the temporary file of a write that did not complete; the target was never touched.
[[noreturn]] void Abandon(int fd, const std::filesystem::path& temp, int errno_value) {
  if (fd >= 0) Close(fd);
  std::error_code ignored;
  std::filesystem::remove(temp, ignored);
  throw FileError(errno_value, false);
}

}  // namespace

RunTimeError FileError(int errno_value, bool reading) {
  switch (errno_value) {
    case ENOENT:
      return reading ? RunTimeError{kErrFileNotFound, "File not found"}
                     : RunTimeError{kErrPathNotFound, "Path not found"};
    case ENOTDIR:
    case ENAMETOOLONG:
      return {kErrPathNotFound, "Path not found"};
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return {kErrDiskFull, "Disk full"};
    default:
      return {kErrPathFileAccess, "Path/File access error"};
  }
}

RunTimeError InputPastEndError() {
  return {62, "Input past end of file"};
}

RunTimeError FileTooLargeError() {
  return {kErrFileTooLarge, "File too large (over 1 MiB)"};
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  // Not blocking: a FIFO in the file's place must not hang the caller.
  int fd = Open(path, O_RDONLY | kNonBlocking);
  if (fd < 0) throw FileError(errno, true);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != S_IFREG) {
    Close(fd);
    throw FileError(EACCES, true);
  }
  if (st.st_size > static_cast<decltype(st.st_size)>(kMaxReadSize)) {
    Close(fd);
    throw FileTooLargeError();
  }
  std::string text;
  char buffer[1 << 16];
  // A file that grows while it is read is still refused past the limit.
  for (;;) {
    const std::size_t got = ReadSome(fd, buffer, sizeof buffer);
    if (got == 0) break;
    text.append(buffer, got);
    if (text.size() > kMaxReadSize) {
      Close(fd);
      throw FileTooLargeError();
    }
  }
  Close(fd);
  return text;
}

FileBytes ReadFileBytes(const std::filesystem::path& path) {
  int fd = Open(path, O_RDONLY | kNonBlocking | kNoFollow);
  if (fd < 0) throw FileError(errno, true);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != S_IFREG) {
    Close(fd);
    throw FileError(EACCES, true);
  }
  FileBytes bytes;
  const auto room = static_cast<std::size_t>(st.st_size);
  bytes.data = std::make_unique_for_overwrite<char[]>(room);
  // A file that grows meanwhile is read up to the length it had; one cut shorter, up to its end.
  while (bytes.size < room) {
    const std::size_t got = ReadSome(fd, bytes.data.get() + bytes.size, room - bytes.size);
    if (got == 0) break;
    bytes.size += got;
  }
  Close(fd);
  return bytes;
}

void ReplaceFile(const std::filesystem::path& target,
                 const std::function<bool(std::string_view& part)>& fill,
                 const std::filesystem::path& keep_as) {
  std::filesystem::path temp;
  int fd = CreateTemporary(target, temp);
  if (fd < 0) throw FileError(errno, false);
  std::string_view part;
  long long written = 0;
  bool more = true;
  while (more) {
    part = {};
    try {
      more = fill(part);
    } catch (...) {
      Close(fd);
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw;
    }
    if (!WriteAll(fd, part)) Abandon(fd, temp, errno);
    if (more) StartWriteBack(fd, written, part.size());
    written += static_cast<long long>(part.size());
  }
  if (!FlushToDisk(fd)) Abandon(fd, temp, errno);
  if (Close(fd) != 0) Abandon(-1, temp, errno);
  // The rename replaces the name itself: a link standing there is replaced, not written through.
  std::error_code ec;
  // Looked for rather than told by the rename's error: Windows' "file not found" does not compare
  // equal to ENOENT in every C++ library.
  if (!keep_as.empty() && std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
    std::filesystem::rename(target, keep_as, ec);
    if (ec) Abandon(-1, temp, ec.value());
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) Abandon(-1, temp, ec.value());
  FlushFolder(target.parent_path());
}

void ReplaceFile(const std::filesystem::path& target, std::string_view content,
                 const std::filesystem::path& keep_as) {
  ReplaceFile(
      target,
      [content](std::string_view& part) {
        part = content;
        return false;
      },
      keep_as);
}

void EnsureFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return;
  if (!std::filesystem::create_directory(folder, ec) && ec) throw FileError(ec.value(), false);
}

const std::filesystem::path* SameFileAmong(const std::filesystem::path& file,
                                           const std::vector<std::filesystem::path>& files) {
  for (const std::filesystem::path& other : files) {
    std::error_code ec;
    if (std::filesystem::equivalent(file, other, ec) && !ec) return &other;
  }
  return nullptr;
}

std::string LinkRefusal(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) return "";
  return file.string() + " is a link; name the file itself";
}

std::filesystem::path FreeKeptPath(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path path = folder / name;
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(path, ec)); ++n) {
    path = folder / (std::string(name) + "." + std::to_string(n));
  }
  return path;
}
