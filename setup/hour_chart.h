#pragma once
// A small bar chart of a day's sends per hour, the failed part in red,
// painted with Qt's own painter.
#include <QWidget>
#include <array>

#include "status/delivery_summary.h"

namespace setup {

class HourChart : public QWidget {
  Q_OBJECT

 public:
  explicit HourChart(QWidget* parent = nullptr);

  void SetCounts(const std::array<HourCounts, 24>& hours);
  const std::array<HourCounts, 24>& Counts() const { return hours_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<HourCounts, 24> hours_{};
};

}  // namespace setup
