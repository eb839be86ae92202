// SPDX-License-Identifier: MIT
#include "widgets/qt_text_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr Rgb kBack{235, 235, 235};
constexpr int kPitch = 18;

QFont Tahoma(bool bold) {
  QFont font("Tahoma");
  font.setPointSizeF(9);
  font.setBold(bold);
  return font;
}

// A table of `rows` rows under a bold heading, two columns, at one pitch, as the logging table.
void PlaceCells(QtTextTable& table, int rows) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 2; ++c) {
      const ControlRect place{8 + c * 50, 10 + r * kPitch, 46, kPitch};
      table.SetCell(r, c, place, Tahoma(r == 0),
                    r == 0 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
    }
  }
}

// A table that keeps the region of every paint it receives.
class RecordingTable : public QtTextTable {
 public:
  using QtTextTable::QtTextTable;
  void paintEvent(QPaintEvent* event) override {
    painted += event->region();
    QtTextTable::paintEvent(event);
  }
  QRegion painted;
};

// The table in a window of its back colour, shown on the offscreen screen.
struct ShownTable {
  explicit ShownTable(int rows) : table(rows, 2, kBack, &window), rows_(rows) {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(kBack.r, kBack.g, kBack.b));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(120, 20 + rows * kPitch);
    PlaceCells(table, rows);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    Settle();
  }

  // The queued repaint check, then the paints it asked for.
  static void Settle() {
    for (int k = 0; k < 3; ++k) QTest::qWait(20);
  }

  // What the window's screen shows: the pixels of its backing store, moved ones included.
  QImage OnScreen() const {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  // The same texts painted afresh by a second table.
  QImage Afresh() const {
    QWidget other;
    other.setPalette(window.palette());
    other.setAutoFillBackground(true);
    other.resize(window.size());
    QtTextTable copy(rows_, 2, kBack, &other);
    PlaceCells(copy, rows_);
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < 2; ++c) copy.SetText(r, c, table.Text(r, c));
    }
    return other.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  QWidget window;
  RecordingTable table;
  int rows_;
};

void Fill(QtTextTable& table, int rows, int from) {
  table.SetText(0, 0, "No.");
  table.SetText(0, 1, "PV");
  for (int r = 1; r < rows; ++r) {
    table.SetText(r, 0, QString::number(from + r));
    table.SetText(r, 1, QString::number((from + r) * 7 % 100));
  }
}

}  // namespace

// The table replaces labels on a window: each text must come out in the labels' very pixels,
// headings bold and centred, samples on the right, a text too wide cut at its cell.
TEST(QtTextTable, TextsHaveThePixelsTheirLabelsHad) {
  const struct {
    const char* text;
    bool heading;
  } cases[] = {{"No.", true}, {"0:00:44", false}, {"12345678901234567890", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QWidget with_labels;
    QWidget with_table;
    for (QWidget* parent : {&with_labels, &with_table}) {
      QPalette palette = parent->palette();
      palette.setColor(QPalette::Window, QColor(kBack.r, kBack.g, kBack.b));
      parent->setPalette(palette);
      parent->setAutoFillBackground(true);
      parent->resize(100, 40);
    }
    const Qt::Alignment align = c.heading ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter;
    auto* label = new QLabel(c.text, &with_labels);
    label->setFont(Tahoma(c.heading));
    label->setAlignment(align);
    label->setGeometry(10, 12, 46, kPitch);
    auto* table = new QtTextTable(1, 1, kBack, &with_table);
    table->SetCell(0, 0, {10, 12, 46, kPitch}, Tahoma(c.heading), align);
    table->SetText(0, 0, c.text);
    const QImage want = with_labels.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage got = with_table.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(got, want);
    EXPECT_EQ(table->Text(0, 0).toStdString(), c.text);
  }
}

// Texts set again unchanged cost nothing; a changed one repaints its own cell only.
TEST(QtTextTable, OnlyACellWhoseTextChangedIsRepainted) {
  ShownTable shown(6);
  Fill(shown.table, 6, 0);
  shown.Settle();

  shown.table.painted = QRegion();
  Fill(shown.table, 6, 0);
  shown.Settle();
  EXPECT_TRUE(shown.table.painted.isEmpty());

  shown.table.SetText(3, 1, "99");
  shown.Settle();
  const ControlRect cell = shown.table.CellPlace(3, 1);
  EXPECT_EQ(
      shown.table.painted,
      QRegion(QRect(cell.left, cell.top, cell.width, cell.height).translated(-shown.table.pos())));
  EXPECT_EQ(shown.OnScreen(), shown.Afresh());
}

// A full table takes a new row at the bottom and every row moves up: the pixels shown are moved
// and only the new row drawn; the screen must show what drawing every row afresh shows, also when
// a moved row changed as well, or the table was hidden meanwhile.
TEST(QtTextTable, RowsMovedUpAreShiftedOnScreenAndOnlyTheNewOnesDrawn) {
  const struct {
    const char* name;
    bool change_a_moved_row;
    bool hidden_meanwhile;
    int drawn_rows;  // besides the new bottom row
  } cases[] = {
      {"a plain move", false, false, 0},
      {"a moved row changed too", true, false, 1},
      {"hidden meanwhile", false, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShownTable shown(8);
    Fill(shown.table, 8, 0);
    shown.Settle();

    shown.table.painted = QRegion();
    if (c.hidden_meanwhile) shown.table.hide();
    Fill(shown.table, 8, 1);
    if (c.change_a_moved_row) shown.table.SetText(2, 1, "x");
    shown.Settle();
    if (c.hidden_meanwhile) {
      shown.table.show();
      shown.Settle();
    } else {
      const ControlRect bottom = shown.table.CellPlace(7, 0);
      const QRect painted = shown.table.painted.boundingRect();
      EXPECT_EQ(painted.bottom(), bottom.top + kPitch - 1 - shown.table.y());
      if (c.drawn_rows == 0) EXPECT_EQ(painted.height(), kPitch) << "only the new row";
      if (c.drawn_rows == 1) EXPECT_GT(painted.height(), kPitch);
    }
    EXPECT_EQ(shown.OnScreen(), shown.Afresh());
  }
}
