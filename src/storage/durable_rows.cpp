// SPDX-License-Identifier: MIT
#include "storage/durable_rows.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "common/run_time_error.h"
#include "storage/file_io.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
// mingw's libstdc++ defines it already.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Appends text to a file and syncs it to disk before reporting success, keeping in `whole` the
// length up to which the appends are complete. OpenRows starts the file empty and ContinueRows
// goes on at its present end; one of them must succeed before AppendRows. Both refuse what is not
// a regular file. The small helpers give Windows and POSIX the same calls, with failures left in
// errno, so the code after them is shared.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EACCES;
  }
}

// Without following: a reparse point in the file's place (a symbolic link, a junction, a mount
// point) is opened as itself and refused, so the rows never reach what it points to.
int OpenForRows(const std::filesystem::path& path, bool follow_link) {
  if (follow_link) {
    return _wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  }
  HANDLE handle = CreateFileW(
      path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  FILE_ATTRIBUTE_TAG_INFO info{};
  // Asked of the open handle, not the path, so the answer is about the very file that would be
  // written. A failed query is refused as well.
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) ||
      (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(handle);
    errno = EACCES;
    return -1;
  }
  // On success the descriptor owns the handle and closing it closes both; only on failure must the
  // handle be closed here.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EACCES;
  }
  return fd;
}
long long LengthOf(int fd) {
  return _lseeki64(fd, 0, SEEK_END);
}
bool IsRegular(int fd) {
  struct _stat64 st {};
  return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}
int CloseRows(int fd) {
  return _close(fd);
}
long long WriteRows(int fd, const char* data, std::size_t size) {
  return _write(fd, data, static_cast<unsigned>(size));
}
bool CutTo(int fd, long long length) {
  return _chsize_s(fd, length) == 0;
}
bool SyncRows(int fd) {
  return _commit(fd) == 0;
}
#else
// Not blocking: a FIFO put in the file's place after the check must not hang the run.
int OpenForRows(const std::filesystem::path& path, bool follow_link) {
  return ::open(path.c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                    (follow_link ? 0 : O_NOFOLLOW),
                0666);
}
long long LengthOf(int fd) {
  return ::lseek(fd, 0, SEEK_END);
}
bool IsRegular(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
int CloseRows(int fd) {
  return ::close(fd);
}
long long WriteRows(int fd, const char* data, std::size_t size) {
  return ::write(fd, data, size);
}
bool CutTo(int fd, long long length) {
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}
bool SyncRows(int fd) {
  return ::fsync(fd) == 0;
}
#endif

}  // namespace

DurableRows::~DurableRows() {
  if (fd >= 0) CloseRows(fd);
}

std::string RowsRefusal(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A missing path, or one whose status can't be read, gives no refusal; opening it then creates
  // the file or raises the error.
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return "";
  return path.string() + " is not a regular file";
}

namespace {

int OpenRegular(const std::filesystem::path& path, bool follow_link) {
  const int fd = OpenForRows(path, follow_link);
  if (fd < 0) throw FileError(errno, false);
  // Checked on the descriptor, so a path swapped after RowsRefusal looked at it is still caught.
  if (!IsRegular(fd)) {
    CloseRows(fd);
    throw FileError(EACCES, false);
  }
  return fd;
}

void Take(DurableRows& rows, int fd, long long whole) {
  // The former file is closed only once the new one is open and checked, so a failed open leaves
  // `rows` as it was.
  if (rows.fd >= 0) CloseRows(rows.fd);
  rows.fd = fd;
  rows.whole = whole;
}

}  // namespace

void OpenRows(DurableRows& rows, const std::filesystem::path& path) {
  const int fd = OpenRegular(path, true);
  // Emptied only after the regular file check, not as part of opening.
  if (!CutTo(fd, 0)) {
    // Saved first, as closing may change errno.
    const int error = errno;
    CloseRows(fd);
    throw FileError(error, false);
  }
  Take(rows, fd, 0);
}

void ContinueRows(DurableRows& rows, const std::filesystem::path& path) {
  const int fd = OpenRegular(path, false);
  const long long length = LengthOf(fd);
  if (length < 0) {
    const int error = errno;
    CloseRows(fd);
    throw FileError(error, false);
  }
  // What the file already holds counts as whole: with 120 bytes there, a failed append is cut back
  // to 120.
  Take(rows, fd, length);
}

void AppendRows(DurableRows& rows, std::string_view text) {
  std::size_t done = 0;
  int error = 0;
  // A write may take only part of the text: after 100 of 300 bytes the next one starts at byte
  // 100. A call interrupted by a signal (EINTR) is repeated.
  while (done < text.size() && error == 0) {
    const long long n = WriteRows(rows.fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      // Zero bytes written sets no errno, so it is reported as a full disk.
      error = n == 0 ? ENOSPC : errno;
    }
  }
  // `whole` moves on only after the sync, so it never counts rows that the disk has not confirmed.
  if (error == 0 && !SyncRows(rows.fd)) error = errno;
  if (error == 0) {
    rows.whole += static_cast<long long>(text.size());
    return;
  }
  // The rows before stay readable; the file appends, so a later row would follow them directly.
  if (CutTo(rows.fd, rows.whole)) SyncRows(rows.fd);
  // Raises the first failure, kept in `error` because the cut and its sync may have changed errno.
  throw FileError(error, false);
}
