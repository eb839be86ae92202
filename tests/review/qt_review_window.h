// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "review/frm_run_review.h"
#include "review/qt_review_fakes.h"
#include "review/saved_run.h"

// A review window of 1280 x 800 on a run the station's own writers made, its settings and dialogs
// the test's.
struct ReviewWindowTest : ::testing::Test {
  SavedRun saved;
  ReviewSettings settings;
  FakeReviewDialogs dialogs;
  Frm_Run_Review form{saved.platform, dialogs};
  std::filesystem::path csv;

  // The window shown with `run` open in its tab.
  void ShowWith(const std::filesystem::path& run) {
    csv = run;
    form.resize(1280, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.OpenFile(csv));
    ASSERT_NE(Plot(), nullptr);
  }

  RunPlotWidget* Plot() { return form.CurrentPlot(); }
};
