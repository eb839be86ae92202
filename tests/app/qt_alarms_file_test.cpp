// SPDX-License-Identifier: MIT
#include "app/qt_alarms_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "monitor/frm_alarms.h"
#include "station/station.h"
#include "storage/alarms_file.h"
#include "storage/file_io.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

// An operator who answers every question box with the button named `answer`, keeping its text.
class Answerer {
 public:
  explicit Answerer(QString answer) : answer_(std::move(answer)) {
    QObject::connect(&glance_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      texts.push_back(box->text().toStdString());
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == answer_) button->click();
      }
    });
    glance_.start(10);
  }
  std::vector<std::string> texts;

 private:
  QString answer_;
  QTimer glance_;
};

class AlarmsFileDialogTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder.path / "Alarms.Set"; }
  AlarmBoard OnDisk() const {
    AlarmBoard board;
    ApplyAlarmsText(board, ReadWholeFile(File()));
    return board;
  }
  // The dialog of channel 1 opened, `touch` done on it as the operator would, OK pressed, the file
  // saved.
  void EditChannel1(QtAlarmsFile& file, const std::function<void(Frm_Alarms&)>& touch) {
    Frm_Alarms dialog(station, 0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    touch(dialog);
    QTest::mouseClick(dialog.BT_OK, Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    file.Save(&dialog);
  }

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
};

// The boxes show the levels as the file holds them, and OK keeps every level the operator did not
// change exactly; the one changed takes the new value.
TEST_F(AlarmsFileDialogTest, OkKeepsTheLevelsNobodyTouched) {
  ReplaceFile(File(),
              "CH1_NOFLOW=1\r\nCH1_NOFLOW_PERCENT=2.55\r\nCH1_DEVIATION=1\r\n"
              "CH1_DEVIATION_PERCENT=0.04\r\nCH1_TOTAL=1\r\nCH1_TOTAL_LIMIT=2.5\r\n"
              "CH1_UNASKED_PERCENT=7.25\r\n");
  QtAlarmsFile file(station, folder.path);
  ASSERT_EQ(file.Refusal(), "");
  Answerer answerer("Reload");
  EditChannel1(file, [](Frm_Alarms& dialog) {
    EXPECT_EQ(dialog.Text_Level[kNoFlowAlarm]->text().toStdString(), "2.55 % FS");
    EXPECT_EQ(dialog.Text_Level[kDeviationAlarm]->text().toStdString(), "0.04 % FS");
    EXPECT_EQ(dialog.Text_Level[kTotalAlarm]->text().toStdString(), "2.5");
    // One step up on the unasked flow's level and hold.
    QTest::keyClick(dialog.Text_Level[kUnaskedFlowAlarm], Qt::Key_Up);
    QTest::keyClick(dialog.Text_Hold[kUnaskedFlowAlarm], Qt::Key_Up);
  });
  EXPECT_TRUE(answerer.texts.empty());
  const AlarmBoard disk = OnDisk();
  EXPECT_EQ(disk.Rules[0][kNoFlowAlarm].Level, 2.55);
  EXPECT_EQ(disk.Rules[0][kDeviationAlarm].Level, 0.04);
  EXPECT_EQ(disk.Rules[0][kTotalAlarm].Level, 2.5);
  EXPECT_EQ(disk.Rules[0][kUnaskedFlowAlarm].Level, 8.25);
  EXPECT_EQ(disk.Rules[0][kUnaskedFlowAlarm].HoldSeconds, 11);
  EXPECT_TRUE(disk.Rules[0][kNoFlowAlarm].On && disk.Rules[0][kTotalAlarm].On);
}

// A line added by hand while the station ran: OK says so before anything is written, and the
// operator overwrites the file with the dialog's rules or reloads it (the dialog's change dropped).
// After that, the next OK writes without asking.
TEST_F(AlarmsFileDialogTest, AFileChangedOnDiskIsSaidBeforeItIsWritten) {
  const struct {
    const char* answer;
    bool tone;          // the dialog's change
    bool hand_line_on;  // CH2_NOFLOW=1, added by hand
  } cases[] = {{"Overwrite", true, false}, {"Reload", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ReplaceFile(File(), "CH1_NOFLOW=1\r\n");
    station.Alarms = {};
    QtAlarmsFile file(station, folder.path);
    const std::string by_hand = "CH1_NOFLOW=1\r\nCH2_NOFLOW=1\r\n";
    ReplaceFile(File(), by_hand);
    Answerer answerer(c.answer);
    EditChannel1(file,
                 [](Frm_Alarms& dialog) { QTest::mouseClick(dialog.Check_Tone, Qt::LeftButton); });
    ASSERT_EQ(answerer.texts.size(), 1u);
    EXPECT_NE(answerer.texts[0].find(File().string() + " was changed on disk"), std::string::npos)
        << answerer.texts[0];
    EXPECT_EQ(station.Alarms.Tone, c.tone);
    EXPECT_EQ(station.Alarms.Rules[1][kNoFlowAlarm].On, c.hand_line_on);
    EXPECT_TRUE(station.Alarms.Rules[0][kNoFlowAlarm].On);
    if (!c.tone) {
      EXPECT_EQ(ReadWholeFile(File()), by_hand);  // reloaded: nothing written
    }
    EXPECT_EQ(OnDisk().Tone, c.tone);
    EXPECT_EQ(OnDisk().Rules[1][kNoFlowAlarm].On, c.hand_line_on);

    EditChannel1(file, [](Frm_Alarms& dialog) {
      QTest::keyClick(dialog.Text_Hold[kNoFlowAlarm], Qt::Key_Up);
    });
    EXPECT_EQ(answerer.texts.size(), 1u);
    EXPECT_EQ(OnDisk().Rules[0][kNoFlowAlarm].HoldSeconds, 11);
    EXPECT_EQ(OnDisk().Rules[1][kNoFlowAlarm].On, c.hand_line_on);
  }
}

}  // namespace
