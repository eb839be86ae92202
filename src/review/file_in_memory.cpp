// SPDX-License-Identifier: MIT
#include "review/file_in_memory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "common/side_by_side.h"
#include "review/line_reader.h"
#include "storage/file_io.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace {

// Reads a file, or only its start, into one unfilled heap block, on one thread or in parts on
// several. Seeking and reading move a stream's position, so in the parallel read each thread has a
// stream of its own and writes to its own range of the block. A file that ends early is no error
// and only makes the result shorter; failed seeks and reads throw FileError, and a failed
// allocation throws std::bad_alloc.
bool SeekTo(std::FILE* file, std::size_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Up to `size` bytes from `offset`; fewer where the file ends first.
std::size_t ReadAt(std::FILE* file, std::size_t offset, char* into, std::size_t size) {
  if (!SeekTo(file, offset)) throw FileError(EIO, true);
  const std::size_t got = std::fread(into, 1, size, file);
  // Fewer bytes than asked for can just mean the end of the file; only the stream's error flag
  // makes it a failure.
  if (got < size && std::ferror(file)) throw FileError(EIO, true);
  return got;
}

// Leaves the stream at its end, so a read afterwards has to seek first, as ReadAt does.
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

// Room for `size` bytes, not filled: each thread's pages are handed out as it reads into them. A
// week's file in huge pages asks the system for a few dozen of them instead of thousands, which
// the threads would otherwise queue for.
char* RoomFor(std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::size_t kHugePage = 2 << 20;
  if (size >= kHugePage) {
    // Rounded up to whole huge pages, since aligned_alloc wants a multiple of the alignment: 3 MiB
    // becomes 4 MiB.
    const std::size_t room = (size + kHugePage - 1) / kHugePage * kHugePage;
    auto* bytes = static_cast<char*>(std::aligned_alloc(kHugePage, room));
    // Only a hint: the block can be used whether or not the system follows it, so the result is
    // not checked.
    if (bytes != nullptr) madvise(bytes, room, MADV_HUGEPAGE);
    return bytes;
  }
#endif
  // At least one byte, because malloc(0) may return null, which the callers take for lack of
  // memory.
  return static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1)));
}

}  // namespace

void FileInMemory::Free::operator()(char* bytes) const {
  // Blocks from malloc and from aligned_alloc are both released with free, so one deleter serves
  // both.
  std::free(bytes);
}

FileInMemory ReadFileStart(const std::filesystem::path& path, std::size_t most) {
  const OpenFile file = OpenForReading(path);
  const std::size_t size = std::min(SizeOf(file.get()), most);
  FileInMemory bytes;
  bytes.data.reset(RoomFor(size));
  if (!bytes.data) throw std::bad_alloc();
  bytes.size = ReadAt(file.get(), 0, bytes.data.get(), size);
  return bytes;
}

FileInMemory ReadFileSideBySide(const std::filesystem::path& path) {
  const OpenFile first = OpenForReading(path);
  const std::size_t size = SizeOf(first.get());
  FileInMemory bytes;
  bytes.data.reset(RoomFor(size));
  if (!bytes.data) throw std::bad_alloc();
  const std::size_t threads = ThreadsFor(size);
  std::vector<std::size_t> ends(threads);
  SideBySide(threads, [&](std::size_t n) {
    const std::size_t from = size / threads * n;
    // The last thread also takes the remainder: 10 bytes on 3 threads are read as 0-3, 3-6 and
    // 6-10.
    const std::size_t to = n + 1 == threads ? size : size / threads * (n + 1);
    const OpenFile own = n == 0 ? OpenFile() : OpenForReading(path);
    ends[n] =
        from + ReadAt(n == 0 ? first.get() : own.get(), from, bytes.data.get() + from, to - from);
  });
  bytes.size = size;
  // If the file shrank meanwhile, a part may end early and leave a gap before the next one. The
  // result stops at the first gap: with those parts ending at 3, 5 and 10, its size is 5.
  for (std::size_t n = 0; n < threads; ++n) {
    const std::size_t to = n + 1 == threads ? size : size / threads * (n + 1);
    if (ends[n] < to) {
      bytes.size = ends[n];
      break;
    }
  }
  return bytes;
}
