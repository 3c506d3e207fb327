// Draws a converting row's progress cell as a progress bar carrying the
// percentage, speed and time left.
#pragma once

#include <QStyledItemDelegate>

class ProgressDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
