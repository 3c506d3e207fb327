#include "screenshot.h"

#include <QApplication>
#include <QPixmap>
#include <QTableView>
#include <QTimer>

#include "conversion_runner.h"
#include "main_window.h"
#include "queue_model.h"

namespace {

// Far enough for the bar to show, early enough that a file is still going.
constexpr double kShownFraction = 0.3;

bool wellUnderWay(const QueueModel& model) {
  for (int row = 0; row < model.rowCount(); ++row) {
    const QueueItem* item = model.item(row);
    if (item->state == RowState::Converting && item->fraction >= kShownFraction) return true;
  }
  return false;
}

}  // namespace

void SaveScreenshotWhileConverting(MainWindow& window, const QString& path) {
  // The first file is chosen early so that its preview is decoded by then.
  window.queueView()->selectRow(0);
  auto* poll = new QTimer(&window);
  QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, path] {
    if (!wellUnderWay(*window.model())) return;
    poll->stop();
    const bool saved = window.grab().save(path, "PNG");
    window.runner()->cancelAll();
    QApplication::exit(saved ? 0 : 1);
  });
  poll->start(100);
}
