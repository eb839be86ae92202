// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "station/station.h"
#include "storage/alarms_file.h"
#include "storage/main_settings_file.h"
#include "storage/publish_settings_file.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// A file saved by an editor on Windows starts with a UTF-8 byte-order mark: each of our KEY=VALUE
// files reads its first key as if the mark were not there.
TEST(KeyFiles, AByteOrderMarkBeforeTheFirstKeyIsSkipped) {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  const struct {
    const char* file;
    std::string text;
    std::function<bool(const std::string&)> read;
  } cases[] = {
      {"Alarms.Set", "CH1_NOFLOW=1\r\nTONE=1\r\n",
       [](const std::string& text) {
         AlarmBoard board;
         ApplyAlarmsText(board, text);
         return board.Rules[0][kNoFlowAlarm].On && board.Tone;
       }},
      {"Publish.Set", "BROKER_URL=mqtt://h\r\n",
       [](const std::string& text) {
         std::string refusal;
         return ApplyPublishSettingText(text, refusal).BROKER_URL == "mqtt://h" && refusal.empty();
       }},
      {"MainSetting.Set", "[SETTING VALUE]\r\nMODEL_NO=2\r\nCOM_PORT=4\r\n",
       [&station](const std::string& text) {
         station.MODEL_NO = 0;
         ApplyMainSettingText(station, text);
         return station.MODEL_NO == 2 && station.COM_PORT == 4;
       }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.read(c.text)) << c.file;
    EXPECT_TRUE(c.read("\xEF\xBB\xBF" + c.text)) << c.file << " with a byte-order mark";
  }
}

}  // namespace
