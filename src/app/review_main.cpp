#include <QApplication>
#include <QStringList>

#include "app/qt_platform.h"
#include "review/frm_run_review.h"

// kvx-review [FILE.CSV...]: the saved runs as tabs; without a file, the file dialog in DATA.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("KVX");
  QtPlatform platform;
  Frm_Run_Review form(platform);
  form.show();
  const QStringList files = QApplication::arguments().mid(1);
  for (const QString& file : files) form.OpenFile(file.toStdString());
  if (files.isEmpty()) form.BT_Open_Click();
  return QApplication::exec();
}
