// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Publish.Set in the program folder: where the station publishes its readings and events. Without
// the file, or without a BROKER_URL in it, the station publishes nothing.
struct PublishSettings {
  std::string BROKER_URL;
  std::string STATION_ID;  // empty: the host name
  std::string USERNAME;
  std::string PASSWORD_FILE;
  std::string CA_FILE;
};

// The settings of `text` (KEY=VALUE lines as in MainSetting.Set). An unknown key is refused, so a
// mistyped one does not silently turn a check off; the reason goes to `refusal`.
PublishSettings ApplyPublishSettingText(std::string_view text, std::string& refusal);

// Reads Publish.Set from `folder`; a missing file gives empty settings (publishing off).
PublishSettings LoadPublishSettingFile(const std::filesystem::path& folder, std::string& refusal);

// The password of PASSWORD_FILE, its line end removed. A file that the group or others may read
// is refused, as ssh refuses a private key others can read; so is one that cannot be read.
std::string ReadPasswordFile(const std::filesystem::path& path, std::string& refusal);

// Why CA_FILE cannot be used (it does not exist, is a folder or cannot be read); empty when it can,
// or when it is empty.
std::string CaFileRefusal(const std::string& ca_file);
