/*
 * Paints a converting row's cell as a style-drawn progress bar and leaves other rows to the base
 * class, taking state, fraction and text from the model's roles.
 */
#include "progress_delegate.h"

#include <QApplication>
#include <QPainter>

#include "queue_model.h"

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const auto state = static_cast<RowState>(index.data(QueueModel::StateRole).toInt());
  if (state != RowState::Converting) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionProgressBar bar;
  bar.rect = option.rect.adjusted(2, 2, -2, -2);
  bar.state = option.state | QStyle::State_Horizontal;
  bar.minimum = 0;
  bar.maximum = 1000;
  // The bar counts in thousandths, so 0.4237 gives 423 and it moves more finely than whole
  // percents.
  bar.progress = static_cast<int>(index.data(QueueModel::FractionRole).toDouble() * 1000);
  bar.text = index.data(Qt::DisplayRole).toString();
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  bar.palette = option.palette;
  bar.fontMetrics = option.fontMetrics;
  const QWidget* widget = option.widget;
  // The view's own style comes first so the bar matches it.
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}
