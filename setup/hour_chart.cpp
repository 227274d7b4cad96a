/*
 * Draws a day's 24 hourly counts as bars. SetCounts stores the counts, rebuilds the tooltip and
 * schedules a repaint. paintEvent scales every bar to the busiest hour's sends and draws each
 * hour's failures over its sends from the same baseline. Hour labels appear every six hours below
 * that baseline.
 */
#include "setup/hour_chart.h"

#include <QPainter>
#include <algorithm>

namespace setup {

namespace {
// Height reserved below the plot for the hour labels.
constexpr int kLabelHeight = 14;
constexpr QColor kSent{96, 128, 176};
constexpr QColor kFailed{200, 40, 40};
}  // namespace

HourChart::HourChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HourChart"));
  setMinimumHeight(80);
  setAccessibleName(QStringLiteral("Sends and failures per hour"));
}

void HourChart::SetCounts(const std::array<HourCounts, 24>& hours) {
  hours_ = hours;
  QStringList tip;
  for (std::size_t hour = 0; hour < hours_.size(); ++hour) {
    // Hours without sends are left out of the tooltip; if none remain, it reads "No sends this
    // day".
    if (hours_[hour].sends == 0) continue;
    tip << QStringLiteral("%1:00 %2 sent, %3 failed")
               .arg(hour, 2, 10, QLatin1Char('0'))
               .arg(hours_[hour].sends)
               .arg(hours_[hour].failed);
  }
  setToolTip(tip.isEmpty() ? QStringLiteral("No sends this day") : tip.join(QLatin1Char('\n')));
  update();
}

QSize HourChart::sizeHint() const { return {24 * 14, 110}; }

void HourChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  // Starting at 1 means a day with no sends divides by 1, never by 0. With a busiest hour of 40
  // and a plot 92 pixels high, an hour of 10 sends gets 23 pixels.
  uint64_t most = 1;
  for (const HourCounts& hour : hours_) most = std::max(most, hour.sends);
  // At the hinted height of 110 pixels: 110 - 14 - 4 = 92 pixels for bars.
  const int plotHeight = height() - kLabelHeight - 4;
  // At the hinted width of 336 pixels, each hour gets 14 pixels, and bars are 12 wide with a gap
  // on each side.
  const double slot = width() / 24.0;
  for (int hour = 0; hour < 24; ++hour) {
    const HourCounts& counts = hours_[static_cast<std::size_t>(hour)];
    const int left = static_cast<int>(hour * slot) + 1;
    const int barWidth = std::max(1, static_cast<int>(slot) - 2);
    const int sentHeight = static_cast<int>(plotHeight * static_cast<double>(counts.sends) / most);
    const int failedHeight = static_cast<int>(plotHeight * static_cast<double>(counts.failed) / most);
    const int base = plotHeight + 2;
    painter.fillRect(left, base - sentHeight, barWidth, sentHeight, kSent);
    // A failure is never too small to see.
    painter.fillRect(left, base - failedHeight, barWidth, counts.failed > 0 ? std::max(2, failedHeight) : 0,
                     kFailed);
    // Labels at 00:00, 06:00, 12:00 and 18:00, each given three slots of width.
    if (hour % 6 == 0) {
      painter.setPen(palette().text().color());
      painter.drawText(QRect(left, base + 1, static_cast<int>(slot * 3), kLabelHeight),
                       Qt::AlignLeft | Qt::AlignTop, QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
    }
  }
  painter.setPen(palette().mid().color());
  // The baseline, drawn across the full width under all bars.
  painter.drawLine(0, plotHeight + 2, width(), plotHeight + 2);
}

}  // namespace setup
