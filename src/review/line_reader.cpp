// SPDX-License-Identifier: MIT
#include "review/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "storage/file_io.h"

namespace {

// Reads a file part by part and hands its lines one at a time to a visitor. A line that lies whole
// in the part is passed as a view into the buffer; one that crosses parts is gathered in carry
// first. Either view holds only during the call, since the buffer and carry are used again.
// Visitor and progress can both stop the reading.
constexpr std::uintmax_t kPartSize = 1 << 20;

std::uintmax_t SizeOf(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // Zero on failure is enough: the size only sets the buffer and the progress, not how much is
  // read.
  return ec ? 0 : size;
}

// A buffer for reading a file of `size` bytes in parts: a small file does not pay for a megabyte.
std::vector<char> PartFor(std::uintmax_t size) {
  constexpr std::uintmax_t kLeast = 4096;
  return std::vector<char>(static_cast<std::size_t>(std::clamp(size + 1, kLeast, kPartSize)));
}

}  // namespace

OpenFile OpenForReading(const std::filesystem::path& path) {
  std::error_code ec;
  // On POSIX fopen can open a folder and only the read would fail, so folders are refused first.
  if (std::filesystem::is_directory(path, ec)) throw FileError(EISDIR, true);
#ifdef _WIN32
  // Paths are wide there: the narrow fopen would take them in the ANSI code page.
  OpenFile file(_wfopen(path.c_str(), L"rb"));
#else
  OpenFile file(std::fopen(path.c_str(), "rb"));
#endif
  if (!file) throw FileError(errno, true);
  return file;
}

bool ReadLines(const std::filesystem::path& path, const LineVisitor& visit,
               const ReadProgress& progress) {
  OpenFile file = OpenForReading(path);
  const std::uintmax_t bytes = SizeOf(path);
  const double size = static_cast<double>(std::max<std::uintmax_t>(bytes, 1));
  std::vector<char> part = PartFor(bytes);
  std::string carry;  // the start of a line the previous part ended in, at most kMaxLineLength
  bool carry_cut = false;
  std::size_t number = 0;
  double done = 0;
  auto hand = [&](std::string_view line, bool ended) {
    if (!line.empty() && line.back() == '\r' && ended) line.remove_suffix(1);
    return visit(line, ++number, ended);
  };
  while (true) {
    const std::size_t got = std::fread(part.data(), 1, part.size(), file.get());
    if (got == 0) {
      if (std::ferror(file.get())) throw FileError(EIO, true);
      break;
    }
    done += static_cast<double>(got);
    std::string_view rest(part.data(), got);
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view piece = rest.substr(0, end);
      if (end == std::string_view::npos) {
        // With 4000 bytes carried, 96 more fit; the rest of the line is dropped but still read
        // past.
        const std::size_t room = kMaxLineLength - std::min(carry.size(), kMaxLineLength);
        carry.append(piece.substr(0, room));
        carry_cut = carry_cut || piece.size() > room;
        break;
      }
      rest.remove_prefix(end + 1);
      if (carry.empty() && !carry_cut) {
        if (!hand(piece.substr(0, kMaxLineLength), true)) return false;
        continue;
      }
      const std::size_t room = kMaxLineLength - std::min(carry.size(), kMaxLineLength);
      carry.append(piece.substr(0, room));
      const bool stop = !hand(carry, true);
      carry.clear();
      carry_cut = false;
      if (stop) return false;
    }
    // A file that grows while it is read can pass the size taken at the start, hence the cap at 1.
    if (progress && !progress(std::min(done / size, 1.0))) return false;
  }
  // Something is left over only when the file does not end in a line feed, so no empty last line
  // is handed over.
  if (!carry.empty() || carry_cut) return hand(carry, false);
  return true;
}
