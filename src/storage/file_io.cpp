#include "storage/file_io.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// Folder names outside ASCII (a user's data folder) need the wide call on Windows.
std::FILE* OpenFile(const std::filesystem::path& path, bool writing) {
#ifdef _WIN32
  return _wfopen(path.c_str(), writing ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), writing ? "wb" : "rb");
#endif
}

bool FlushToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

namespace {

// A power cut right after the rename must not bring back the old directory entry.
void FlushFolder(const std::filesystem::path& folder) {
#ifndef _WIN32
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
#else
  (void)folder;
#endif
}

// Removes the temporary file of a write that did not complete; the target was never touched.
[[noreturn]] void Abandon(std::FILE* file, const std::filesystem::path& temp, int errno_value) {
  if (file) std::fclose(file);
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

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::FILE* file = OpenFile(path, false);
  if (!file) throw FileError(errno, true);
  std::string text;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error != 0) throw FileError(error, true);
  return text;
}

void ReplaceFile(const std::filesystem::path& target,
                 const std::function<bool(std::string& part)>& fill) {
  std::filesystem::path temp = target;
  temp += ".tmp";
  std::FILE* file = OpenFile(temp, true);
  if (!file) throw FileError(errno, false);
  // The parts are large already; a second buffer would only copy them again.
  std::setvbuf(file, nullptr, _IONBF, 0);
  std::string part;
  bool more = true;
  while (more) {
    part.clear();
    try {
      more = fill(part);
    } catch (...) {
      std::fclose(file);
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw;
    }
    if (!part.empty() && std::fwrite(part.data(), 1, part.size(), file) != part.size()) {
      Abandon(file, temp, errno);
    }
  }
  if (!FlushToDisk(file)) Abandon(file, temp, errno);
  if (std::fclose(file) != 0) Abandon(nullptr, temp, errno);
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) Abandon(nullptr, temp, ec.value());
  FlushFolder(target.parent_path());
}

void ReplaceFile(const std::filesystem::path& target, std::string_view content) {
  ReplaceFile(target, [content](std::string& part) {
    part = content;
    return false;
  });
}

void EnsureFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return;
  if (!std::filesystem::create_directory(folder, ec) && ec) throw FileError(ec.value(), false);
}
