// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <filesystem>

#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

// Checks how the channel view reads, shows, edits and stores the ramp times of a channel's steps.
// The fixture chooses channel 3 in family 1, and a test writes the ramp file before Open() builds
// the window, which reads it then. The station holds the times in use, the row labels mirror them
// with a mark, and the dialog, Save and Clear change them from there.
const QString kMark = QString::fromUtf8("\u2197");

class FrmChannelViewRampsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform.folder = folder.path;
    std::filesystem::create_directories(folder.path / "DATA" / "2026");
    port.SetCommPort(1);
    port.Open();
    station.MODEL_NO = 1;
    station.ViewChannel = 3;
    monitor.show();
  }

  // The window works on the station, state and monitor it was given, so it must go before those
  // members do.
  void TearDown() override { delete view.data(); }

  void Open() {
    view = new Frm_Channel_View(station, state, monitor);
    view->show();
  }

  std::filesystem::path RampsFile() const { return folder.path / "Ramps.Set"; }

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  ChannelViewState state;
  QWidget monitor;
  QPointer<Frm_Channel_View> view;
};

TEST_F(FrmChannelViewRampsTest, RowsWithARampInTheFileCarryTheMarkAndTheOthersTheirNumber) {
  // Names in the file count from 1 and arrays from 0: CH3_STEP2 lands on label 1 of the viewed
  // channel, while the line for CH1 leaves channel 3's first row unmarked.
  WriteBytes(RampsFile(), "CH3_STEP2=20\r\nCH1_STEP1=5\r\n");
  Open();
  EXPECT_EQ(view->Lab_NUM[0]->text(), "1");
  EXPECT_EQ(view->Lab_NUM[1]->text(), kMark + "2");
  EXPECT_EQ(view->Lab_NUM[1]->toolTip(), "Ramp of 20 s");
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FrmChannelViewRampsTest, ARefusedFileIsToldAndNoRowRamps) {
  WriteBytes(RampsFile(), "CH3_STEP2=20\r\nCH3_STEP3=soon\r\n");
  Open();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_NE(platform.messages[0].find("Ramps.Set line 2"), std::string::npos);
  // One bad line refuses the whole file, so the good line for step 2 gives no mark either.
  EXPECT_EQ(view->Lab_NUM[1]->text(), "2");
  EXPECT_EQ(station.Ramps, RampTable{});
}

// The dialog takes the times only when each reads as the file reads it; Save writes them with
// the program and Clear clears them with it.
TEST_F(FrmChannelViewRampsTest, TheDialogChecksTheTimesAndSaveAndClearTreatThemWithTheProgram) {
  Open();
  QTest::mouseClick(view->BT_RAMPS, Qt::LeftButton);
  ASSERT_FALSE(view->Ramps_Dialog.isNull());
  EXPECT_TRUE(view->Ramps_Dialog->isVisible());
  // 86401 is one second more than a day. Box 3 is step 4, which the refusal text names.
  view->Ramps_Dialog->TXT_RAMP[3]->setText("86401");
  QTest::mouseClick(view->Ramps_Dialog->BT_OK, Qt::LeftButton);
  EXPECT_TRUE(view->Ramps_Dialog->isVisible());
  EXPECT_TRUE(view->Ramps_Dialog->Lab_Refusal->text().startsWith("Step 4:"));
  EXPECT_EQ(station.Ramps, RampTable{});

  view->Ramps_Dialog->TXT_RAMP[3]->setText("30");
  QTest::mouseClick(view->Ramps_Dialog->BT_OK, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->Ramps_Dialog.isNull(); }, 2000));
  EXPECT_EQ(station.Ramps[2][3], 30);
  EXPECT_EQ(view->Lab_NUM[3]->text(), kMark + "4");
  EXPECT_FALSE(std::filesystem::exists(RampsFile())) << "written by Save only";

  QTest::mouseClick(view->BT_SAVE, Qt::LeftButton);
  EXPECT_EQ(ReadBytes(RampsFile()), "CH3_STEP4=30\r\n");
  QTest::mouseClick(view->BT_CLEAR, Qt::LeftButton);
  EXPECT_EQ(station.Ramps, RampTable{});
  EXPECT_EQ(ReadBytes(RampsFile()), "");
  EXPECT_EQ(view->Lab_NUM[3]->text(), "4");
  EXPECT_TRUE(platform.messages.empty());
}

// "Ramps…" sits under the last row, inside the shortest panel, and moves nothing of the Part's.
TEST_F(FrmChannelViewRampsTest, TheRampsButtonSitsUnderTheRowsInsideTheShortestPanel) {
  Open();
  view->resize(kChannelViewMinWidth, kChannelViewMinHeight);
  QTest::qWait(10);
  const QRect button = view->BTBOX_RAMPS->geometry();
  // QRect::bottom() is the last row inside the box, so bottom() + 1 is the first below it, and the
  // button must start lower still.
  EXPECT_GT(button.top(), view->BOX_SV[kStepCount - 1]->geometry().bottom() + 1);
  EXPECT_LE(button.bottom(), view->PicBG_Timer->height() - 1);
  EXPECT_LE(button.right(), view->PicBG_Timer->width() - 1);
}

}  // namespace
