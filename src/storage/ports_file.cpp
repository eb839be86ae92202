// SPDX-License-Identifier: MIT
#include "storage/ports_file.h"

#include <charconv>
#include <set>
#include <system_error>

#include "common/messages.h"
#include "common/run_time_error.h"
#include "protocol/device_scan.h"
#include "storage/file_io.h"
#include "storage/text_items.h"

namespace fs = std::filesystem;

namespace {

// Turns the text of Ports.Set into a port-to-device map and back, and keeps a PortsBook in step
// with that file. The caller sets the book's folder and calls OpenPortsBook first; RefreshPorts
// then adds numbers and rewrites the file, and RouteOf only reads the book. Faulty lines travel as
// a RunTimeError from here up to OpenPortsBook, which turns them into returned text. The writable
// flag links the two calls: once false, no function here sets it back.
RunTimeError BadLine(std::size_t line, std::string_view entry, std::string_view why) {
  return {kErrTypeMismatch, "line " + std::to_string(line) + ", entry \"" + std::string(entry) +
                                "\": " + std::string(why)};
}

// n of "COMn", n from 1 to 50 written without leading zeros; else 0.
int PortOfKey(std::string_view key) {
  if (!key.starts_with("COM")) return 0;
  key.remove_prefix(3);
  int port = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), port);
  // The end check refuses trailing characters, as in "COM7x", and the '0' check refuses "COM07".
  // An empty rest must be tested before front() is called on it.
  if (key.empty() || key.front() == '0' || error != std::errc() || end != key.data() + key.size()) {
    return 0;
  }
  return port >= kFirstAssignedPort && port <= kLastAssignedPort ? port : 0;
}

}  // namespace

PortAssignment ParsePortsText(std::string_view text) {
  PortAssignment assigned;
  std::set<fs::path> devices;
  const std::vector<std::string_view> lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    const auto entry = SplitKeyValue(line);
    if (!entry) throw BadLine(i + 1, line, "not KEY=VALUE");
    const int port = PortOfKey(entry->first);
    if (port == 0) throw BadLine(i + 1, line, "the key is not COM1 to COM50");
    const fs::path device(entry->second);
    if (!device.is_absolute()) throw BadLine(i + 1, line, "the device is not an absolute path");
    if (assigned.contains(port)) throw BadLine(i + 1, line, "the port is given twice");
    // Paths compare by their text, without resolving links, so two names of one adapter count as
    // two devices.
    if (!devices.insert(device).second) throw BadLine(i + 1, line, "the device is given twice");
    assigned[port] = device;
  }
  return assigned;
}

std::string PortsText(const PortAssignment& assigned) {
  std::string text;
  for (const auto& [port, device] : assigned) {
    text.append("COM").append(std::to_string(port)).append("=").append(device.string());
    text.append(kCrLf);
  }
  return text;
}

std::string OpenPortsBook(PortsBook& book) {
  const fs::path path = book.folder / kPortsFileName;
  std::error_code error;
  // The link itself is looked at, so a dangling link counts as a file that is there and is not
  // taken for a missing one.
  if (!fs::exists(fs::symlink_status(path, error))) return {};
  std::string problem;
  try {
    const std::string text = ReadWholeFile(path);
    try {
      // The book changes only after the whole text has parsed, never by half a file.
      book.assigned = ParsePortsText(text);
      return {};
    } catch (const RunTimeError& e) {
      problem = path.string() + ", " + e.description;
    }
  } catch (const RunTimeError& e) {
    problem = "Cannot read " + path.string() + ": " + e.description;
  }
  book.assigned.clear();
  book.writable = false;
  return problem + std::string(kCrLf) +
         "The station numbers the adapters for this run only and leaves the file as it is; mend "
         "or remove it to keep the numbers.";
}

std::string RefreshPorts(PortsBook& book) {
  // Numbering comes before the writable test, so new adapters get a number for this run even when
  // the file must stay untouched.
  if (!NumberNewDevices(book.assigned, FindSerialDevices(book.devices), book.folder,
                        book.devices) ||
      !book.writable) {
    return {};
  }
  try {
    ReplaceFile(book.folder / kPortsFileName, PortsText(book.assigned));
    return {};
  } catch (const RunTimeError& e) {
    // Later calls skip the write, so the same failure is not reported at every refresh.
    book.writable = false;
    return "Cannot write " + (book.folder / kPortsFileName).string() + ": " + e.description;
  }
}

PortRoute RouteOf(const PortsBook& book, int port) {
  return RoutePort(book.folder, port, book.assigned, book.devices);
}
