// SPDX-License-Identifier: MIT
#include "review/file_parts.h"

#include <cerrno>

#include "storage/file_io.h"

namespace {

// Seeks to an offset and reads from there, turning a failed seek, read or tell into a FileError;
// both functions move the position kept in the handle, so two threads must not share one.
bool SeekTo(std::FILE* file, std::size_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

std::size_t ReadAt(std::FILE* file, std::size_t offset, char* into, std::size_t size) {
  if (!SeekTo(file, offset)) throw FileError(EIO, true);
  const std::size_t got = std::fread(into, 1, size, file);
  // A short count without the error flag means the file ended there, so it is returned as it is.
  if (got < size && std::ferror(file)) throw FileError(EIO, true);
  return got;
}

std::size_t SizeOf(std::FILE* file) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) throw FileError(EIO, true);
  const long long size = _ftelli64(file);
#else
  if (fseeko(file, 0, SEEK_END) != 0) throw FileError(EIO, true);
  const off_t size = ftello(file);
#endif
  if (size < 0) throw FileError(EIO, true);
  return static_cast<std::size_t>(size);
}
