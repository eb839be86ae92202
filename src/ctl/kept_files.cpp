// SPDX-License-Identifier: MIT
#include "ctl/kept_files.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include "review/run_file.h"
#include "storage/logging_journal.h"

namespace {

// Decides whether an output path may be written, answering with the sentence to print, or with an
// empty string when nothing stands against it. KeptFileRefusal judges the name first, through
// KeptKind, and only then what stands at the path on disk. The two run-file functions apply a
// check to the CSV and its event file in turn and return the first refusal. Nothing is opened or
// reserved, so an answer holds only for the moment of the call.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// " recovered" at the end of the stem, or " recovered N" as a second run of one start is named.
bool IsRecoveredStem(std::string_view stem) {
  constexpr std::string_view kRecovered = " recovered";
  // Finds the last character that is no digit: in "a recovered 2" that is the space before the 2,
  // so the stem is cut to "a recovered" and matches. "a recovered2" has no space there, stays
  // whole and does not match.
  const std::size_t digits = stem.find_last_not_of("0123456789");
  if (digits != std::string_view::npos && digits + 1 < stem.size() && stem[digits] == ' ') {
    stem = stem.substr(0, digits);
  }
  return stem.ends_with(kRecovered);
}

// What a station keeps under this name, or nullptr.
const char* KeptKind(const std::filesystem::path& file) {
  const std::string name = Lower(file.filename().string());
  const std::string extension = Lower(file.extension().string());
  if (extension == ".set") return "a station's settings file";
  if (extension == ".journal") return "a station's logging journal";
  if (name == "logging.recovered") return "a station's notice of a recovery not yet told";
  if (name.starts_with("kvx-station.lock")) return "a station folder's lock";
  // The second test is needed for numbered names: "main.set.bad.2" ends in ".2", not ".bad".
  if (name.ends_with(".bad") || name.find(".bad.") != std::string::npos) {
    return "a file a station kept as bad";
  }
  if (IsRecoveredStem(Lower(file.stem().string()))) return "a recovered run a station kept";
  // This test gets the name as spelled, not in lower case as the tests above do.
  if (IsLeftTemporary(file.filename().string(), true)) {
    return "a name a station removes at its start as its own left temporary file";
  }
  return nullptr;
}

}  // namespace

std::string KeptFileRefusal(const std::filesystem::path& file) {
  if (const char* kind = KeptKind(file.lexically_normal())) {
    return file.string() + " is " + kind + "; choose another name";
  }
  std::error_code ec;
  // symlink_status does not follow a link, so a symbolic link, like a directory or a missing file,
  // ends the check here without a refusal.
  const auto status = std::filesystem::symlink_status(file, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return "";
  // A run of the station's name ("[CH3]2026-12-15 09_30_00.CSV") is one it saved; a new file of
  // that name is still free.
  if (StartOfFileName(file.filename().string())) {
    return file.string() + " is a run a station saved; choose another name";
  }
  const auto links = std::filesystem::hard_link_count(file, ec);
  if (ec || links <= 1) return "";
  return file.string() + " has " + std::to_string(links) +
         " names (hard links), and a station may keep it under another; choose a file of its own";
}

std::string RunFilesKeptRefusal(const std::filesystem::path& csv) {
  for (const std::filesystem::path& file : {csv, EventFilePath(csv)}) {
    if (std::string kept = KeptFileRefusal(file); !kept.empty()) return kept;
  }
  return "";
}

std::string RunFilesTakenRefusal(const std::filesystem::path& csv) {
  for (const std::filesystem::path& file : {csv, EventFilePath(csv)}) {
    std::error_code ec;
    // Looking at the link itself makes a dangling link count as taken; following it would report
    // nothing there.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
      return "--out " + file.string() + " is there already; give a new name";
    }
  }
  return "";
}
