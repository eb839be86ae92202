// SPDX-License-Identifier: MIT
#include "historian/spool.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "storage/file_io.h"

#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int OpenFile(const fs::path& path, int flags) {
  return _wopen(path.c_str(), flags | _O_BINARY, _S_IREAD | _S_IWRITE);
}
void CloseFile(int fd) {
  _close(fd);
}
long long WriteSome(int fd, const char* data, std::size_t size) {
  return _write(fd, data, static_cast<unsigned>(size));
}
long long ReadAt(int fd, char* data, std::size_t size, uint64_t offset) {
  if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
  return _read(fd, data, static_cast<unsigned>(size));
}
bool FlushData(int fd) {
  return _commit(fd) == 0;
}
bool CutAt(int fd, uint64_t length) {
  return _chsize_s(fd, static_cast<long long>(length)) == 0;
}
bool SeekTo(int fd, uint64_t offset) {
  return _lseeki64(fd, static_cast<long long>(offset), SEEK_SET) >= 0;
}
// Open while the spool is: another process is refused it.
int OpenLock(const fs::path& path, bool& taken) {
  int fd = -1;
  _wsopen_s(&fd, path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
  taken = fd < 0 && errno == EACCES;
  return fd;
}
#else
int OpenFile(const fs::path& path, int flags) {
  return ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}
void CloseFile(int fd) {
  ::close(fd);
}
long long WriteSome(int fd, const char* data, std::size_t size) {
  return ::write(fd, data, size);
}
long long ReadAt(int fd, char* data, std::size_t size, uint64_t offset) {
  return ::pread(fd, data, size, static_cast<off_t>(offset));
}
bool FlushData(int fd) {
  return ::fdatasync(fd) == 0;
}
bool CutAt(int fd, uint64_t length) {
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}
bool SeekTo(int fd, uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}
int OpenLock(const fs::path& path, bool& taken) {
  const int fd = OpenFile(path, O_RDWR | O_CREAT);
  taken = false;
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    CloseFile(fd);
    taken = error == EWOULDBLOCK;
    errno = error;
    return -1;
  }
  return fd;
}
#endif

constexpr const char* kCommittedName = "committed";
constexpr const char* kLockName = "lock";
constexpr std::size_t kReadChunk = 1 << 20;
// Segment numbers have 16 digits.
constexpr uint64_t kLastSegment = 9999999999999999;

std::runtime_error Failed(const fs::path& path, const std::string& what) {
  return std::runtime_error("the spool file " + path.string() + " cannot be " + what + ": " +
                            std::strerror(errno));
}

std::vector<uint64_t> Segments(const fs::path& folder) {
  std::vector<uint64_t> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != 22 || !name.ends_with(".spool")) continue;
    uint64_t n = 0;
    bool digits = true;
    for (char c : name.substr(0, 16)) {
      digits = digits && c >= '0' && c <= '9';
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    if (digits && n > 0) found.push_back(n);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Whole records of `fd` from `offset` up to `end`, into `out`; where the bytes end.
uint64_t ScanWhole(int fd, uint64_t offset, uint64_t end, std::string& buffer,
                   std::vector<SpooledMessage>* out, std::size_t most, bool& broken) {
  broken = false;
  while (offset < end && (out == nullptr || out->size() < most)) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(end - offset, kReadChunk));
    buffer.resize(want);
    const long long got = ReadAt(fd, buffer.data(), want, offset);
    if (got <= 0) return offset;
    std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    std::size_t at = 0;
    while (out == nullptr || out->size() < most) {
      SpooledMessage message;
      std::size_t used = 0;
      const SpoolTake take = TakeSpoolRecord(bytes.substr(at), message, used);
      if (take == SpoolTake::Broken) {
        broken = true;
        return offset + at;
      }
      if (take == SpoolTake::Short) break;
      at += used;
      if (out != nullptr) out->push_back(std::move(message));
    }
    if (at == 0) {
      // A record longer than the chunk: read it whole.
      SpooledMessage message;
      std::size_t used = 0;
      buffer.resize(std::min<uint64_t>(end - offset, kLongestSpoolBody + 8));
      const long long whole = ReadAt(fd, buffer.data(), buffer.size(), offset);
      if (whole <= 0) return offset;
      const SpoolTake take = TakeSpoolRecord(
          std::string_view(buffer.data(), static_cast<std::size_t>(whole)), message, used);
      if (take != SpoolTake::Whole) {
        broken = take == SpoolTake::Broken;
        return offset;
      }
      at = used;
      if (out != nullptr) out->push_back(std::move(message));
    }
    offset += at;
  }
  return offset;
}

}  // namespace

Spool::Spool(fs::path folder) : folder_(std::move(folder)) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    throw std::runtime_error("the spool folder " + folder_.string() +
                             " cannot be made: " + ec.message());
  }
  // Two historians appending to one spool would write over each other's messages.
  bool taken = false;
  lock_ = OpenLock(folder_ / kLockName, taken);
  if (taken) {
    throw std::runtime_error("the spool folder " + folder_.string() +
                             " is in use by another kvx-historian; give each its own --spool");
  }
  if (lock_ < 0) throw Failed(folder_ / kLockName, "locked");
  try {
    const std::string text = ReadWholeFile(folder_ / kCommittedName);
    unsigned long long segment = 0, offset = 0;
    if (std::sscanf(text.c_str(), "%llu %llu", &segment, &offset) == 2 && segment > 0) {
      committed_ = {segment, offset};
    }
  } catch (const RunTimeError&) {
    // None yet: everything spooled is still to be written.
  }
  const std::vector<uint64_t> segments = Segments(folder_);
  // A place past what the segments hold (a damaged or foreign "committed") would pass over every
  // message up to it: they are all read again instead, and the database keeps each once.
  const bool held = std::binary_search(segments.begin(), segments.end(), committed_.segment) &&
                    committed_.offset <= SegmentEnd(committed_.segment);
  if (!held) committed_ = {segments.empty() ? committed_.segment : segments.front(), 0};
  OpenForAppend(segments.empty() ? committed_.segment : segments.back(), true);
}

Spool::~Spool() {
  if (fd_ >= 0) {
    FlushData(fd_);
    CloseFile(fd_);
  }
  CloseFile(lock_);
}

fs::path Spool::SegmentPath(uint64_t segment) const {
  char name[32];
  std::snprintf(name, sizeof name, "%016llu.spool", static_cast<unsigned long long>(segment));
  return folder_ / name;
}

uint64_t Spool::SegmentEnd(uint64_t segment) const {
  std::error_code ec;
  const auto size = fs::file_size(SegmentPath(segment), ec);
  return ec ? 0 : size;
}

void Spool::OpenForAppend(uint64_t segment, bool cut_tail) {
  const fs::path path = SegmentPath(segment);
  const int fd = OpenFile(path, O_RDWR | O_CREAT);
  if (fd < 0) throw Failed(path, "opened");
  uint64_t end = SegmentEnd(segment);
  if (cut_tail && end > 0) {
    // A crash may have cut the last record short: the records before it stay, it goes.
    bool broken = false;
    const uint64_t whole = ScanWhole(fd, 0, end, buffer_, nullptr, 0, broken);
    if (broken) {
      // Damage, or a file that is no spool segment: left as it is for the reader to count, and
      // appends go to a new segment after it.
      CloseFile(fd);
      if (segment + 1 > kLastSegment) {
        throw std::runtime_error("the spool file " + path.string() +
                                 " holds no spool records and is numbered past any that could "
                                 "follow it; move it out of the spool folder");
      }
      OpenForAppend(segment + 1, false);
      return;
    }
    if (whole < end && !CutAt(fd, whole)) {
      CloseFile(fd);
      throw Failed(path, "cut back to its last whole record");
    }
    end = whole;
  }
  // Appends go after the records already there, never over them.
  if (!SeekTo(fd, end)) {
    CloseFile(fd);
    throw Failed(path, "opened at its end");
  }
  fd_ = fd;
  segment_ = segment;
  written_ = end;
}

bool Spool::WriteRecord(const std::string& record) {
  std::size_t done = 0;
  while (done < record.size()) {
    const long long n = WriteSome(fd_, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Half a record is never left for the reader to meet.
      const int error = errno;
      CutAt(fd_, written_);
      SeekTo(fd_, written_);
      errno = error;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += record.size();
  dirty_ = true;
  return true;
}

void Spool::Roll() {
  // None open after a roll that failed.
  if (fd_ >= 0) {
    FlushData(fd_);
    CloseFile(fd_);
  }
  fd_ = -1;
  OpenForAppend(segment_ + 1, false);
}

void Spool::Append(int64_t received, std::string_view topic, std::string_view payload) {
  const std::string record = SpoolRecord(received, topic, payload);
  std::lock_guard lock(mutex_);
  if (written_ > 0 && written_ + record.size() > kSegmentBytes) Roll();
  if (WriteRecord(record)) return;
  // A full disk: once the database holds the whole segment, its room is given back and the
  // record written at the start of the next.
  const int error = errno;
  const fs::path full = SegmentPath(segment_);
  if (written_ == 0 || committed_ != SpoolPosition{segment_, written_}) {
    errno = error;
    throw Failed(full, "written");
  }
  Roll();
  std::error_code ec;
  fs::remove(full, ec);
  if (!WriteRecord(record)) throw Failed(SegmentPath(segment_), "written");
}

void Spool::Sync() {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    if (!dirty_) return;
    dirty_ = false;
    fd = fd_;
  }
  // fdatasync on a descriptor a roll may close meanwhile is harmless: the roll flushed it.
  FlushData(fd);
}

SpoolPosition Spool::Committed() const {
  std::lock_guard lock(mutex_);
  return committed_;
}

std::vector<SpooledMessage> Spool::Read(SpoolPosition& from, std::size_t most,
                                        std::size_t& damaged) {
  std::vector<SpooledMessage> out;
  while (out.size() < most) {
    uint64_t current = 0, end = 0;
    {
      std::lock_guard lock(mutex_);
      current = segment_;
      end = from.segment == segment_ ? written_ : 0;
    }
    if (from.segment > current) break;
    if (from.segment < current) end = SegmentEnd(from.segment);
    bool broken = false;
    if (from.offset < end) {
      const fs::path path = SegmentPath(from.segment);
      const int fd = OpenFile(path, O_RDONLY);
      if (fd < 0) throw Failed(path, "read");
      from.offset = ScanWhole(fd, from.offset, end, buffer_, &out, most, broken);
      CloseFile(fd);
    }
    if (out.size() >= most && !broken) break;
    if (from.segment == current || (!broken && from.offset < end)) break;
    // Past this segment: it was written whole before the next began, or what is left is damage.
    damaged += broken ? 1 : 0;
    const std::vector<uint64_t> segments = Segments(folder_);
    const auto next = std::upper_bound(segments.begin(), segments.end(), from.segment);
    from = {next == segments.end() ? current : std::min(*next, current), 0};
  }
  return out;
}

std::string Spool::Commit(SpoolPosition upto) {
  SpoolPosition before;
  {
    std::lock_guard lock(mutex_);
    before = committed_;
    upto = std::min(upto, SpoolPosition{segment_, written_});
    if (upto <= before) return "";
    // Moved on even when it cannot be saved: the database holds it all, and a start from an older
    // place only writes rows again that are there.
    committed_ = upto;
  }
  std::string failure;
  const fs::path place = folder_ / kCommittedName;
  try {
    ReplaceFile(place, std::to_string(upto.segment) + " " + std::to_string(upto.offset) + "\n");
  } catch (const RunTimeError& e) {
    failure = "the spool's place " + place.string() + " cannot be saved: " + e.description;
  }
  for (uint64_t s = before.segment; s < upto.segment; ++s) {
    std::error_code ec;
    fs::remove(SegmentPath(s), ec);
  }
  return failure;
}
