// SPDX-License-Identifier: MIT
#include "storage/publish_settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(PublishSettingsFile, ReadsEveryKeyAndRefusesAnUnknownOne) {
  struct Case {
    const char* text;
    PublishSettings settings;
    const char* refusal;
  };
  const Case cases[] = {
      {"[PUBLISH]\r\nBROKER_URL=mqtts://broker.lab:8883\r\nSTATION_ID=line-4\r\nUSERNAME=kvx\r\n"
       "PASSWORD_FILE=/etc/kvx/pw\r\nCA_FILE=\"/etc/kvx/ca, lab.crt\"\r\n",
       {"mqtts://broker.lab:8883", "line-4", "kvx", "/etc/kvx/pw", "/etc/kvx/ca, lab.crt"},
       ""},
      {"BROKER_URL = mqtt://10.0.0.5\n\n", {"mqtt://10.0.0.5", "", "", "", ""}, ""},
      // A mistyped key would leave a check or a password out without a word.
      {"BROKER_URL=mqtt://h\r\nCAFILE=/ca.crt\r\n", {}, "unknown entry \"CAFILE=/ca.crt\""},
      {"mqtt://h\r\n", {}, "unknown entry \"mqtt://h\""},
      // Which of the two would hold is not for the station to guess.
      {"BROKER_URL=mqtt://a\r\nBROKER_URL=mqtt://b\r\n", {}, "BROKER_URL is given twice"},
      {"BROKER_URL=\r\nSTATION_ID=x\r\n", {}, "BROKER_URL is empty"},
      {"STATION_ID=x\r\n", {"", "x", "", "", ""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string refusal;
    const PublishSettings s = ApplyPublishSettingText(c.text, refusal);
    // Searching for an empty string succeeds in any text, so this check alone would let an
    // unexpected refusal pass where none is wanted. Comparing the emptiness of both closes that
    // gap.
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    EXPECT_EQ(refusal.empty(), std::string(c.refusal).empty());
    EXPECT_EQ(s.BROKER_URL, c.settings.BROKER_URL);
    EXPECT_EQ(s.STATION_ID, c.settings.STATION_ID);
    EXPECT_EQ(s.USERNAME, c.settings.USERNAME);
    EXPECT_EQ(s.PASSWORD_FILE, c.settings.PASSWORD_FILE);
    EXPECT_EQ(s.CA_FILE, c.settings.CA_FILE);
  }
}

// A missing file is an ordinary state, not an error: the broker stays empty and so does the
// refusal.
TEST(PublishSettingsFile, NoFileMeansNoPublishing) {
  TempFolder folder;
  std::string refusal;
  EXPECT_TRUE(LoadPublishSettingFile(folder.path, refusal).BROKER_URL.empty());
  EXPECT_TRUE(refusal.empty());
}

// A read bit for group or for others is enough for a refusal, and the password then comes back
// empty. With owner-only modes the text comes back without its line end.
TEST(PublishSettingsFile, APasswordFileOthersCanReadIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "no owner-only permissions to check";
#endif
  TempFolder folder;
  const fs::path file = folder.path / "pw";
  struct Case {
    fs::perms perms;
    const char* password;
    const char* refusal;
  };
  const Case cases[] = {
      {fs::perms::owner_read | fs::perms::owner_write, "s3cret", ""},
      {fs::perms::owner_read, "s3cret", ""},
      {fs::perms::owner_all | fs::perms::group_read, "", "may be read by others"},
      {fs::perms::owner_read | fs::perms::others_read, "", "may be read by others"},
  };
  for (const Case& c : cases) {
    WriteBytes(file, "s3cret\r\n");
    fs::permissions(file, c.perms);
    std::string refusal;
    EXPECT_EQ(ReadPasswordFile(file, refusal), c.password);
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    EXPECT_EQ(refusal.empty(), std::string(c.refusal).empty()) << refusal;
    // The owner_read case leaves the file without write permission, so the next pass could not
    // rewrite it unless the owner's access is restored here.
    fs::permissions(file, fs::perms::owner_all);
  }
  std::string refusal;
  EXPECT_EQ(ReadPasswordFile(folder.path / "missing", refusal), "");
  EXPECT_NE(refusal.find("cannot read the password file"), std::string::npos);
}

TEST(PublishSettingsFile, ACaFileThatCannotBeUsedIsRefused) {
  TempFolder folder;
  // A bare header line with no certificate after it is still accepted, so the check concerns the
  // path and not whether the content parses.
  WriteBytes(folder.path / "ca.crt", "-----BEGIN CERTIFICATE-----\n");
  fs::create_directory(folder.path / "certs");
  const struct {
    const char* name;
    const char* refusal;
  } cases[] = {
      {"", ""}, {"ca.crt", ""}, {"missing.crt", "does not exist"}, {"certs", "is a folder"}};
  for (const auto& c : cases) {
    // The empty name means no CA file is set. Joined to the folder it would name the folder itself
    // and be refused like certs.
    const std::string file = *c.name ? (folder.path / c.name).string() : "";
    const std::string refusal = CaFileRefusal(file);
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    EXPECT_EQ(refusal.empty(), std::string(c.refusal).empty()) << refusal;
    if (!refusal.empty()) {
      // The refusal must carry the full path, so the operator can see which file is meant.
      EXPECT_NE(refusal.find("the CA file " + file), std::string::npos);
    }
  }
}

}  // namespace
