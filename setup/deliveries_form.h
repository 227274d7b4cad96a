#pragma once
// The Deliveries window (Tools menu): for a chosen day, the summary that
// rdx64status prints, the day's log lines with each result's meaning
// (failures highlighted, or only them), the sends and failures per hour, and
// the held jobs with "Resend now", which runs the resend command (beside
// the setup program) for each selected job.
#include <QDialog>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "status/status_report.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace setup {

class HourChart;

class TDeliveriesForm : public QDialog {
  Q_OBJECT

 public:
  // `programFolder` holds the resend command; `queryAdminRights` tells
  // whether a resend may be started.
  TDeliveriesForm(std::string programFolder, std::function<bool()> queryAdminRights, QWidget* parent = nullptr);

  // Reads the log, the held folder and the monitor folder again for the
  // chosen day.
  void Refresh();
  // Shows another day (its first second, local_time.h) and refreshes.
  void ShowDay(int64_t day);
  const StatusReport& Report() const { return report_; }

  QDateEdit* DayEdit = nullptr;
  QCheckBox* FailuresOnly = nullptr;
  QLabel* Headline = nullptr;
  QPlainTextEdit* SummaryText = nullptr;
  HourChart* Chart = nullptr;
  QTableWidget* LogLines = nullptr;
  QTableWidget* HeldJobs = nullptr;
  QPushButton* ResendNow = nullptr;
  QLabel* LogNote = nullptr;

  // A day's log shows at most this many lines, the latest.
  static constexpr std::size_t kMaxLogRows = 20000;

 public slots:
  void ResendNowClick();
  void FailuresOnlyToggled();

 private:
  struct Row {
    int64_t time = 0;
    bool hasTime = false;
    std::string text;
    std::string meaning;
    bool needsAttention = false;
  };

  void LoadLogRows();
  void FillLogTable();
  void FillHeldTable();
  // Runs the resend command for the held job `name` until it ends or the
  // user stops it; what happened, for the closing message.
  std::string ResendOne(const std::string& name);

  std::string programFolder_;
  std::function<bool()> queryAdminRights_;
  int64_t day_ = 0;
  StatusReport report_;
  std::deque<Row> rows_;
  uint64_t rowsSkipped_ = 0;
};

}  // namespace setup
