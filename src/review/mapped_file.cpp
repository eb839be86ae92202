// SPDX-License-Identifier: MIT
#include "review/mapped_file.h"

#include <cerrno>
#include <cstdint>

#include "storage/file_io.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {

// Maps a whole file read-only into bytes, once for Windows and once for POSIX, with ErrnoOf
// turning Windows errors into the errno values FileError is given. A constructor that throws gets
// no destructor call, so the failing paths close what they opened. An empty file is left unmapped,
// with bytes empty, because neither system maps zero bytes; the destructors test for that.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path) {
  std::error_code ec;
  // CreateFileW would report a folder as access denied, so it is told apart first.
  if (std::filesystem::is_directory(path, ec)) throw FileError(EISDIR, true);
  file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    file = nullptr;
    throw FileError(ErrnoOf(GetLastError()), true);
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    // Taken before CloseHandle, which may change the last error.
    const DWORD error = GetLastError();
    CloseHandle(file);
    throw FileError(ErrnoOf(error), true);
  }
  if (size.QuadPart == 0) return;
  mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  if (view == nullptr) {
    const DWORD error = GetLastError();
    if (mapping) CloseHandle(mapping);
    CloseHandle(file);
    throw FileError(ErrnoOf(error), true);
  }
  bytes = {static_cast<const char*>(view), static_cast<std::size_t>(size.QuadPart)};
}

MappedFile::~MappedFile() {
  if (!bytes.empty()) UnmapViewOfFile(bytes.data());
  if (mapping) CloseHandle(mapping);
  if (file) CloseHandle(file);
}

void MappedFile::LetGo(std::string_view) const {}

#else

MappedFile::MappedFile(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(errno, true);
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    // open takes a folder for reading, so it is caught here; the error is saved before close can
    // change errno.
    const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    close(fd);
    throw FileError(error, true);
  }
  if (status.st_size > 0) {
    void* view =
        mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
      const int error = errno;
      close(fd);
      throw FileError(error, true);
    }
    bytes = {static_cast<const char*>(view), static_cast<std::size_t>(status.st_size)};
  }
  // The mapping stays valid without the descriptor.
  close(fd);
}

MappedFile::~MappedFile() {
  if (!bytes.empty()) munmap(const_cast<char*>(bytes.data()), bytes.size());
}

void MappedFile::LetGo(std::string_view part) const {
  static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // The start is rounded up and the end down, to spare bytes of neighbouring parts: with pages of
  // 4096, addresses 5000 to 13000 give 8192 to 12288.
  const auto from = (reinterpret_cast<std::uintptr_t>(part.data()) + kPage - 1) / kPage * kPage;
  const auto to = (reinterpret_cast<std::uintptr_t>(part.data()) + part.size()) / kPage * kPage;
  // A part that covers no whole page can put from above to; unsigned, to - from would then wrap to
  // a huge length.
  if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

#endif
