// SPDX-License-Identifier: MIT
#include "protocol/device_scan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>

#include "common/host_name.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 2> kAdapterPrefixes = {"ttyUSB", "ttyACM"};

bool IsAdapterName(const std::string& name) {
  return std::any_of(kAdapterPrefixes.begin(), kAdapterPrefixes.end(),
                     [&](std::string_view prefix) {
                       return name.size() > prefix.size() && name.starts_with(prefix);
                     });
}

fs::path Canonical(const fs::path& path) {
  std::error_code error;
  fs::path target = fs::canonical(path, error);
  return error ? fs::path{} : target;
}

// A name that could not stand on one line of Ports.Set.
bool HasLineEnd(const fs::path& path) {
  return path.string().find_first_of("\r\n") != std::string::npos;
}

// The entries of a folder; none when it is missing or cannot be read.
std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!HasLineEnd(it->path())) entries.push_back(it->path());
  }
  return entries;
}

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The number a whole text of digits spells, or -1.
long Digits(std::string_view text) {
  long value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0 ? value : -1;
}

// A process number: above 0, or -1.
long Number(std::string_view text) {
  const long value = Digits(text);
  return value > 0 ? value : -1;
}

// An on-board port whose number needs no assignment: the system has a UART behind it.
bool RealSystemPort(int port, const DeviceFolders& folders) {
  const std::string type =
      FirstLine(folders.sys_tty / ("ttyS" + std::to_string(port - 1)) / "type");
  return !type.empty() && type != "0";
}

std::string ProcessText(long pid, const DeviceFolders& folders) {
  const fs::path process = folders.proc / std::to_string(pid);
  std::error_code error;
  if (!fs::is_directory(process, error)) return {};
  const std::string name = FirstLine(process / "comm");
  return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

// The lock's name as serial programs make it: LCK.. and the device's path below dev, slashes
// turned to underscores.
std::string LockName(const fs::path& device, const DeviceFolders& folders) {
  std::string name = device.lexically_relative(folders.dev).generic_string();
  if (name.empty() || name.starts_with("..")) name = device.filename().string();
  std::replace(name.begin(), name.end(), '/', '_');
  return "LCK.." + name;
}

// The longest program name the system keeps for a process.
constexpr std::size_t kCommLength = 15;

// What a serial lock file says: the holder's process number (-1 when none reads), and, as Qt
// writes them, the program's file name and the machine's name on the next lines.
struct LockFile {
  long pid = -1;
  std::string program;
  std::string host;
};

LockFile ReadLockFile(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  LockFile lock;
  // Lock files hold the process number as text, some padded with blanks.
  const auto first = line.find_first_not_of(' ');
  if (first == std::string::npos) return lock;
  lock.pid = Number(std::string_view(line).substr(first));
  std::getline(in, lock.program);
  std::getline(in, lock.host);
  return lock;
}

// N for a pseudo-terminal dev/pts/N, else -1.
int PtyIndex(const fs::path& device, const DeviceFolders& folders) {
  const fs::path relative = device.lexically_relative(folders.dev / "pts");
  if (relative.empty() || relative.has_parent_path()) return -1;
  const long index = Digits(relative.string());
  return index <= 1 << 20 ? static_cast<int>(index) : -1;
}

// Whether the process holds the master of pseudo-terminal `pty`: the far end of the line (a
// simulator, a terminal emulator), which keeps the terminal open but never holds the port.
bool HoldsPtyMaster(const fs::path& process, int pty) {
  if (pty < 0) return false;
  for (const fs::path& fd : Entries(process / "fd")) {
    std::error_code error;
    if (fs::read_symlink(fd, error).filename() != "ptmx" || error) continue;
    std::ifstream info(process / "fdinfo" / fd.filename());
    for (std::string line; std::getline(info, line);) {
      constexpr std::string_view kIndex = "tty-index:";
      if (!line.starts_with(kIndex)) continue;
      const auto digits = line.find_first_not_of(" \t", kIndex.size());
      if (digits != std::string::npos && Digits(std::string_view(line).substr(digits)) == pty) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::vector<fs::path> FindSerialDevices(const DeviceFolders& folders) {
  std::vector<fs::path> found;
  std::set<fs::path> reached;
  for (const fs::path& entry : Entries(folders.by_id)) {
    const fs::path target = Canonical(entry);
    if (target.empty()) continue;
    found.push_back(entry);
    reached.insert(target);
  }
  for (const fs::path& entry : Entries(folders.dev)) {
    if (!IsAdapterName(entry.filename().string())) continue;
    const fs::path target = Canonical(entry);
    if (target.empty() || reached.contains(target)) continue;
    found.push_back(entry);
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool NumberNewDevices(PortAssignment& assigned, const std::vector<fs::path>& found,
                      const fs::path& program_folder, const DeviceFolders& folders) {
  std::set<fs::path> known;
  for (const auto& [port, device] : assigned) known.insert(device);
  std::set<int> linked;
  std::set<fs::path> linked_devices;
  for (int port = kFirstAssignedPort; port <= kLastAssignedPort; ++port) {
    const fs::path link = program_folder / ("COM" + std::to_string(port));
    std::error_code error;
    if (!fs::is_symlink(link, error) && !fs::exists(link, error)) continue;
    linked.insert(port);
    if (const fs::path target = Canonical(link); !target.empty()) linked_devices.insert(target);
  }

  bool changed = false;
  int next = kFirstAssignedPort;
  for (const fs::path& device : found) {
    if (known.contains(device) || linked_devices.contains(Canonical(device))) continue;
    while (next <= kLastAssignedPort &&
           (assigned.contains(next) || linked.contains(next) || RealSystemPort(next, folders))) {
      ++next;
    }
    if (next > kLastAssignedPort) break;
    assigned[next] = device;
    changed = true;
  }
  return changed;
}

std::string DeviceHolder(const fs::path& device, const DeviceFolders& folders) {
  const std::string lock = LockName(device, folders);
  for (const fs::path& folder : folders.locks) {
    const LockFile held = ReadLockFile(folder / lock);
    if (held.pid < 0) continue;
    // Another machine's process number means nothing here; only its lock tells of it.
    if (!held.host.empty() && held.host != LocalHostName()) {
      return "process " + std::to_string(held.pid) + " on " + held.host +
             (held.program.empty() ? "" : " (" + held.program + ")") + ", by its lock " +
             (folder / lock).string();
    }
    // A number this system does not show, or one that now names another program than the lock's,
    // is a lock left by a process gone or out of sight (another copy of a test run, reusing
    // terminal numbers): nothing to name.
    const std::string name = FirstLine(folders.proc / std::to_string(held.pid) / "comm");
    if (name.empty() || (!held.program.empty() && name != held.program.substr(0, kCommLength))) {
      continue;
    }
    return ProcessText(held.pid, folders);
  }
  const int pty = PtyIndex(device, folders);
  for (const fs::path& process : Entries(folders.proc)) {
    const long pid = Number(process.filename().string());
    if (pid < 0 || HoldsPtyMaster(process, pty)) continue;
    for (const fs::path& fd : Entries(process / "fd")) {
      std::error_code error;
      if (fs::read_symlink(fd, error) == device && !error) return ProcessText(pid, folders);
    }
  }
  return {};
}
