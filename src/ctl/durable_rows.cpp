#include "ctl/durable_rows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/run_time_error.h"
#include "storage/file_io.h"

namespace {

RunTimeError NotARegularFile() {
  return {kErrPathFileAccess, "Path/File access error"};
}

}  // namespace

DurableRows::~DurableRows() {
  if (fd >= 0) ::close(fd);
}

std::string RowsRefusal(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  return path.string() + " is not a regular file";
}

void OpenRows(DurableRows& rows, const std::filesystem::path& path) {
  // Not blocking: a FIFO put in the file's place after the check must not hang the run.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) throw FileError(errno, false);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw NotARegularFile();
  }
  if (::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileError(error, false);
  }
  if (rows.fd >= 0) ::close(rows.fd);
  rows.fd = fd;
  rows.whole = 0;
}

void AppendRows(DurableRows& rows, std::string_view text) {
  std::size_t done = 0;
  int error = 0;
  while (done < text.size() && error == 0) {
    const ssize_t n = ::write(rows.fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      error = n == 0 ? ENOSPC : errno;
    }
  }
  if (error == 0 && ::fsync(rows.fd) != 0) error = errno;
  if (error == 0) {
    rows.whole += static_cast<off_t>(text.size());
    return;
  }
  // The rows before stay readable; the file appends, so a later row would follow them directly.
  if (::ftruncate(rows.fd, rows.whole) == 0) ::fsync(rows.fd);
  throw FileError(error, false);
}
