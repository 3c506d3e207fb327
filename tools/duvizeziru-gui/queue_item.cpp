/*
 * Gives each row state its translated name for the queue.
 */
#include "queue_item.h"

#include <QCoreApplication>

QString RowStateName(RowState state) {
  switch (state) {
    case RowState::Probing: return QCoreApplication::translate("Queue", "Reading…");
    case RowState::Unreadable: return QCoreApplication::translate("Queue", "Cannot be read");
    case RowState::Waiting: return QCoreApplication::translate("Queue", "Waiting");
    case RowState::Converting: return QCoreApplication::translate("Queue", "Converting");
    case RowState::Done: return QCoreApplication::translate("Queue", "Done");
    case RowState::Failed: return QCoreApplication::translate("Queue", "Failed");
    case RowState::Cancelled: return QCoreApplication::translate("Queue", "Cancelled");
  }
  // Reached only by a value outside the enum; with no default case, a compiler can warn of a state
  // left out above.
  return QString();
}
