// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <memory>

#include "history_view/frm_history_view.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

// The arrow that the editor puts before a step's number when that step has a ramp.
const QString kMark = QString::fromUtf8("\u2197");

class FrmHistoryViewRampsTest : public ::testing::Test {
 protected:
  FrmHistoryViewRampsTest() {
    platform.folder = folder.path;
    station.MODEL_NO = 1;
    port.SetCommPort(1);
    port.Open();
  }

  // Called by the tests after they have written their files, because the view reads the ramps when
  // it loads.
  void Make() {
    form = std::make_unique<Frm_History_View>(station, state, monitor);
    form->show();
  }

  std::filesystem::path RampsFile() const { return folder.path / "Ramps.Set"; }

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  HistoryViewState state;
  QWidget monitor;
  // Declared last so that it is destroyed first: the view works on the station, state and monitor
  // above.
  std::unique_ptr<Frm_History_View> form;
};

// The editor's rows show the file's ramps by their mark; the dialog's times go into the
// program's ramps, "Save" writes them with TimerSetting.Set and "Timer Set Clear" clears them with
// the channel's program.
TEST_F(FrmHistoryViewRampsTest, TheEditorMarksRampsAndSaveAndClearTreatThemWithTheProgram) {
  WriteBytes(RampsFile(), "CH2_STEP1=15\r\n");
  Make();
  form->IMG_Time_Set_Click(1);
  // Ramps.Set counts channels and steps from 1, so CH2_STEP1 appears in the first row of the
  // editor opened with index 1.
  EXPECT_EQ(form->Lab_NUM[0]->text(), kMark + "1");
  EXPECT_EQ(form->Lab_NUM[1]->text(), "2");

  QTest::mouseClick(form->BT_RAMPS, Qt::LeftButton);
  ASSERT_FALSE(form->Ramps_Dialog.isNull());
  EXPECT_EQ(form->Ramps_Dialog->TXT_RAMP[0]->text(), "15");
  form->Ramps_Dialog->TXT_RAMP[0]->setText("");
  form->Ramps_Dialog->TXT_RAMP[4]->setText("2.5");
  QTest::mouseClick(form->Ramps_Dialog->BT_OK, Qt::LeftButton);
  // A time that is no whole number keeps the dialog open and names the step, so the entry can be
  // corrected and confirmed again.
  EXPECT_TRUE(form->Ramps_Dialog->Lab_Refusal->text().startsWith("Step 5:"));
  form->Ramps_Dialog->TXT_RAMP[4]->setText("40");
  QTest::mouseClick(form->Ramps_Dialog->BT_OK, Qt::LeftButton);
  // The dialog is deleted by the event loop after it closes, so the pointer becomes null only a
  // little later.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Ramps_Dialog.isNull(); }, 2000));
  EXPECT_EQ(form->Lab_NUM[0]->text(), "1");
  EXPECT_EQ(form->Lab_NUM[4]->text(), kMark + "5");

  form->BT_SAVE_Click();
  // Only steps with a ramp are written: the emptied step 1 leaves no line behind.
  EXPECT_EQ(ReadBytes(RampsFile()), "CH2_STEP5=40\r\n");
  form->BT_Click(2);
  EXPECT_EQ(station.Ramps, RampTable{});
  // Clearing the last ramp leaves an empty file, so the next load can't bring the old ramp back.
  EXPECT_EQ(ReadBytes(RampsFile()), "");
  EXPECT_TRUE(platform.messages.empty());
}

// "Ramps…" takes the panel's room right of "Close", within the panel.
TEST_F(FrmHistoryViewRampsTest, TheRampsButtonSitsRightOfCloseInsideThePanel) {
  Make();
  form->IMG_Time_Set_Click(0);
  const QRect ramps = form->BT_RAMPS_BOX->geometry();
  EXPECT_GT(ramps.left(), form->BT_CLOSE_BOX->geometry().right() + 1);
  EXPECT_LE(ramps.right(), form->Timer_Set_BG->width() - 1);
  // The button must also end above the column headings, or it would cover the hour heading.
  EXPECT_LT(ramps.bottom(), form->Lab_HH->geometry().top());
}

}  // namespace
