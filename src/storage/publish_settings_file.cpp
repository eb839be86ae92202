// SPDX-License-Identifier: MIT
#include "storage/publish_settings_file.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "common/run_time_error.h"
#include "storage/file_io.h"
#include "storage/text_items.h"

namespace {

namespace fs = std::filesystem;

// Reads the publish settings and checks the files they name. Each line is matched against kKeys
// and stored through a member pointer; a refused text yields default settings, never half-filled
// ones. ReadPasswordFile and CaFileRefusal are separate steps that the loading does not call. The
// refusal string is written only on failure and never cleared here, so the caller must pass it in
// empty to tell success from refusal.
constexpr std::string_view kFileName = "Publish.Set";

struct Key {
  std::string_view name;
  std::string PublishSettings::*field;
};

// BROKER_URL must stay first: the check for an empty broker looks for &kKeys[0] among the keys
// seen.
constexpr Key kKeys[] = {
    {"BROKER_URL", &PublishSettings::BROKER_URL},
    {"STATION_ID", &PublishSettings::STATION_ID},
    {"USERNAME", &PublishSettings::USERNAME},
    {"PASSWORD_FILE", &PublishSettings::PASSWORD_FILE},
    {"CA_FILE", &PublishSettings::CA_FILE},
};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A value in double quotes keeps its blanks.
std::string_view Unquoted(std::string_view value) {
  // The size test keeps a lone quote from serving as both the opening and the closing one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

PublishSettings ApplyPublishSettingText(std::string_view text, std::string& refusal) {
  PublishSettings settings;
  std::vector<const Key*> seen;
  // Lines, not MainSetting.Set's items: a path may hold a comma.
  for (std::string_view item : SplitLines(text)) {
    item = Trimmed(item);
    // Section lines as in MainSetting.Set, and blank lines.
    if (item.empty() || item.front() == '[') continue;
    auto entry = SplitKeyValue(item);
    const Key* key = nullptr;
    for (const Key& k : kKeys) {
      if (entry && Trimmed(entry->first) == k.name) key = &k;
    }
    // A line that is not KEY=VALUE also ends here, so past this point entry holds a value.
    if (!key) {
      refusal = std::string(kFileName) + ": unknown entry \"" + std::string(item) + "\"";
      return {};
    }
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
      refusal = std::string(kFileName) + ": " + std::string(key->name) +
                " is given twice; keep one of its lines";
      return {};
    }
    seen.push_back(key);
    // Blanks go before the quotes do, so blanks inside the quotes survive the trimming outside
    // them.
    settings.*key->field = std::string(Unquoted(Trimmed(entry->second)));
  }
  // An absent BROKER_URL line is accepted and leaves the URL empty, while a line that is there
  // with no value, or with just "", is refused.
  if (std::find(seen.begin(), seen.end(), &kKeys[0]) != seen.end() && settings.BROKER_URL.empty()) {
    refusal = std::string(kFileName) +
              ": BROKER_URL is empty; name the broker (mqtt://host:port or mqtts://host:port), "
              "or remove the line to publish nothing";
    return {};
  }
  return settings;
}

PublishSettings LoadPublishSettingFile(const fs::path& folder, std::string& refusal) {
  const fs::path path = folder / kFileName;
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  try {
    return ApplyPublishSettingText(ReadWholeFile(path), refusal);
  } catch (const RunTimeError& e) {
    refusal = "cannot read " + path.string() + ": " + e.description;
    return {};
  }
}

std::string ReadPasswordFile(const fs::path& path, std::string& refusal) {
  std::error_code ec;
  // The status follows links, so the permissions are those of the file pointed to.
  const fs::perms perms = fs::status(path, ec).permissions();
  if (ec) {
    refusal = "cannot read the password file " + path.string() + ": " + ec.message();
    return {};
  }
  // Tested before the permissions, since a folder with mode 755 would otherwise get the chmod 600
  // advice.
  if (fs::is_directory(path, ec)) {
    refusal = "the password file " + path.string() +
              " is a folder; name the file that holds the password as PASSWORD_FILE";
    return {};
  }
  constexpr fs::perms kOthers = fs::perms::group_all | fs::perms::others_all;
  // One group or others bit is enough to refuse, be it read, write or execute: 0640 leaves 0040
  // and is refused, 0600 leaves nothing and passes.
  if ((perms & kOthers) != fs::perms::none) {
    refusal = "the password file " + path.string() +
              " may be read by others; make it readable by its owner only (chmod 600)";
    return {};
  }
  std::string password;
  try {
    password = ReadWholeFile(path);
  } catch (const RunTimeError& e) {
    refusal = "cannot read the password file " + path.string() + ": " + e.description;
    return {};
  }
  // Strips all line ends at the end of the text, so "abc\r\n" gives "abc"; trailing blanks stay
  // part of the password.
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
    password.pop_back();
  }
  return password;
}

std::string CaFileRefusal(const std::string& ca_file) {
  if (ca_file.empty()) return {};
  std::error_code ec;
  const fs::file_status status = fs::status(ca_file, ec);
  // Read without blocking, so a FIFO in its place is refused rather than waited on.
  const auto unreadable = [&] {
    try {
      ReadWholeFile(ca_file);
      return false;
    } catch (const RunTimeError&) {
      return true;
    }
  };
  // The first test that matches names the fault. The trial read comes last because it opens the
  // file, and so runs only on a regular one.
  const char* wrong = !fs::exists(status)            ? " does not exist"
                      : fs::is_directory(status)     ? " is a folder"
                      : !fs::is_regular_file(status) ? " is not a regular file"
                      : unreadable()                 ? " cannot be read"
                                                     : nullptr;
  if (wrong == nullptr) return {};
  return "the CA file " + ca_file + wrong +
         "; name the file of the CA that signed the broker's certificate as CA_FILE, or remove "
         "CA_FILE to trust the system's CAs";
}
