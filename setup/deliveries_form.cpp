/*
 * The Deliveries dialog. Picking a day, in DayEdit or through ShowDay, sets day_ to that day's
 * start and calls Refresh. Refresh collects a StatusReport for the day's window and refills the
 * headline, summary text, hour chart, log table and held-jobs table from it. Log lines are parsed
 * once into rows_, keeping only the latest kMaxLogRows, so the Failures only box just refilters
 * them. Resend now runs the resend program as a child process for each selected job in turn,
 * behind a progress dialog the user can stop; it then refreshes and shows one outcome line per
 * job.
 */
#include "setup/deliveries_form.h"

#include <QCoreApplication>
#include <QBrush>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>
#include <sstream>
#include <vector>

#include "router/held_store.h"
#include "router/resend.h"
#include "setup/hour_chart.h"
#include "setup/messages.h"
#include "status/local_time.h"
#include "status/log_line_meaning.h"
#include "status/log_reader.h"
#include "status/result_meaning.h"
#include "status/status_output.h"
#include "support/platform/child_process.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/win_error.h"
#include "support/platform/win_error_text.h"

namespace setup {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Light red background for lines that need attention and for the failed-destinations column.
const QColor kAttention{255, 214, 214};
constexpr char kResendProgram[] = "rdx64resend";

// The cell can be selected but not edited; the caller takes ownership of the new item.
QTableWidgetItem* Cell(const std::string& text, bool attention) {
  auto* item = new QTableWidgetItem(Q(text));
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  if (attention) item->setBackground(QBrush(kAttention));
  return item;
}

QTableWidget* MakeTable(const char* name, const QStringList& headings) {
  auto* table = new QTableWidget(0, static_cast<int>(headings.size()));
  table->setObjectName(QString::fromLatin1(name));
  table->setHorizontalHeaderLabels(headings);
  table->verticalHeader()->hide();
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

// The headline's counters; with printers missing from the table, their counts are summed, so two
// printers missed 3 and 4 times add " · Printers not in the table: 7".
QString HeadlineText(const StatusReport& report) {
  const DeliverySummary& d = report.deliveries;
  QString text = QStringLiteral("Sends: %1, failed: %2 · Kept in the monitor folder: %3 · Held jobs: %4")
                     .arg(d.sends)
                     .arg(d.failedSends)
                     .arg(report.monitor.keptCount)
                     .arg(report.held.jobs.size());
  if (!d.printersNotFound.empty()) {
    uint64_t count = 0;
    for (const auto& entry : d.printersNotFound) count += entry.second;
    text += QStringLiteral(" · Printers not in the table: %1").arg(count);
  }
  // Only the first unreadable source is named.
  if (!report.unreadable.empty()) text += QStringLiteral(" · CANNOT READ ") + Q(report.unreadable.front());
  return text;
}

}  // namespace

TDeliveriesForm::TDeliveriesForm(std::string programFolder, std::function<bool()> queryAdminRights, QWidget* parent)
    : QDialog(parent), programFolder_(std::move(programFolder)), queryAdminRights_(std::move(queryAdminRights)) {
  setObjectName(QStringLiteral("DeliveriesForm"));
  setWindowTitle(QStringLiteral("Deliveries"));
  setSizeGripEnabled(true);

  DayEdit = new QDateEdit;
  DayEdit->setObjectName(QStringLiteral("DayEdit"));
  DayEdit->setCalendarPopup(true);
  DayEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  auto* dayLabel = new QLabel(QStringLiteral("&Day:"));
  dayLabel->setBuddy(DayEdit);
  FailuresOnly = new QCheckBox(QStringLiteral("&Failures only"));
  FailuresOnly->setObjectName(QStringLiteral("FailuresOnly"));
  Headline = new QLabel;
  Headline->setObjectName(QStringLiteral("Headline"));
  Headline->setWordWrap(true);
  auto* top = new QHBoxLayout;
  top->addWidget(dayLabel);
  top->addWidget(DayEdit);
  top->addWidget(FailuresOnly);
  top->addStretch();

  Chart = new HourChart;
  SummaryText = new QPlainTextEdit;
  SummaryText->setObjectName(QStringLiteral("SummaryText"));
  SummaryText->setReadOnly(true);
  SummaryText->setLineWrapMode(QPlainTextEdit::NoWrap);
  LogLines = MakeTable("LogLines", {QStringLiteral("Time"), QStringLiteral("Line"), QStringLiteral("Meaning")});
  LogNote = new QLabel;
  LogNote->setObjectName(QStringLiteral("LogNote"));
  HeldJobs = MakeTable("HeldJobs", {QStringLiteral("Held job"), QStringLiteral("Held"), QStringLiteral("From"),
                                    QStringLiteral("Failed destinations")});
  HeldJobs->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ResendNow = new QPushButton(QStringLiteral("&Resend now"));
  ResendNow->setObjectName(QStringLiteral("ResendNow"));
  auto* close = new QPushButton(QStringLiteral("&Close"));

  auto* logLabel = new QLabel(QStringLiteral("&Log lines of the day:"));
  logLabel->setBuddy(LogLines);
  auto* heldLabel = new QLabel(QStringLiteral("&Held jobs:"));
  heldLabel->setBuddy(HeldJobs);
  auto* heldButtons = new QHBoxLayout;
  heldButtons->addWidget(ResendNow);
  heldButtons->addStretch();
  heldButtons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Headline);
  auto* upper = new QHBoxLayout;
  upper->addWidget(SummaryText, 2);
  upper->addWidget(Chart, 1);
  layout->addLayout(upper, 2);
  layout->addWidget(logLabel);
  layout->addWidget(LogLines, 3);
  layout->addWidget(LogNote);
  layout->addWidget(heldLabel);
  layout->addWidget(HeldJobs, 1);
  layout->addLayout(heldButtons);
  resize(900, 700);

  // A changed date becomes a day through ParseDay; only a day that differs from the one shown is
  // loaded, so picking the same day again causes no reread.
  connect(DayEdit, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    int64_t day = 0;
    if (ParseDay(date.toString(QStringLiteral("yyyyMMdd")).toStdString(), day) && day != day_) ShowDay(day);
  });
  connect(FailuresOnly, &QCheckBox::toggled, this, &TDeliveriesForm::FailuresOnlyToggled);
  connect(ResendNow, &QPushButton::clicked, this, &TDeliveriesForm::ResendNowClick);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // Opens on the current day.
  ShowDay(LocalNow());
}

void TDeliveriesForm::ShowDay(int64_t day) {
  day_ = StartOfDay(day);
  {
    // Keeps this setDate from firing the dateChanged handler, which would otherwise call ShowDay
    // again.
    const QSignalBlocker quiet(DayEdit);
    DayEdit->setDate(QDate::fromString(Q(DayText(day_)), QStringLiteral("yyyyMMdd")));
  }
  Refresh();
}

void TDeliveriesForm::Refresh() {
  StatusOptions options;
  options.window = DayWindow(day_);
  // Replaces the whole report; FillHeldTable and ResendOne later read from it.
  report_ = CollectStatus(options);
  Headline->setText(HeadlineText(report_));
  std::ostringstream text;
  WriteStatusText(report_, text);
  SummaryText->setPlainText(Q(text.str()));
  Chart->SetCounts(report_.deliveries.hours);
  LoadLogRows();
  FillLogTable();
  FillHeldTable();
}

void TDeliveriesForm::LoadLogRows() {
  rows_.clear();
  rowsSkipped_ = 0;
  // Without a data folder there is no log to read, and the table stays empty.
  if (report_.dataDir.empty()) return;
  ForEachLogLine(DailyLogPath(report_.dataDir, day_), [this](std::string_view text) {
    const LogLine line = ParseLogLine(text);
    const LineMeaning meaning = DescribeLogLine(line);
    // A sliding window: once kMaxLogRows rows are held, each new line drops the oldest one and
    // counts it as skipped. With 20005 lines, the last 20000 stay and rowsSkipped_ is 5.
    if (rows_.size() == kMaxLogRows) {
      rows_.pop_front();
      ++rowsSkipped_;
    }
    rows_.push_back({line.time, line.hasTime, std::string(line.message), meaning.text, meaning.needsAttention});
  });
}

void TDeliveriesForm::FillLogTable() {
  const bool failuresOnly = FailuresOnly->isChecked();
  // Stops repainting while rows are inserted one by one.
  LogLines->setUpdatesEnabled(false);
  LogLines->setRowCount(0);
  int shown = 0;
  for (const Row& row : rows_) {
    if (failuresOnly && !row.needsAttention) continue;
    LogLines->insertRow(shown);
    // Drops the first 11 characters of the formatted stamp, leaving only the time; a line without
    // a time gets an empty cell.
    LogLines->setItem(shown, 0, Cell(row.hasTime ? FormatStamp(row.time).substr(11) : std::string(), row.needsAttention));
    LogLines->setItem(shown, 1, Cell(row.text, row.needsAttention));
    LogLines->setItem(shown, 2, Cell(row.meaning, row.needsAttention));
    ++shown;
  }
  LogLines->setUpdatesEnabled(true);
  LogLines->resizeColumnToContents(0);
  // The total counts skipped lines too: 12 failures listed out of 20000 rows with 5 skipped reads
  // "12 of 20005 lines shown (only the last 20000 lines are listed)".
  QString note = QStringLiteral("%1 of %2 lines shown").arg(shown).arg(rows_.size() + rowsSkipped_);
  if (rowsSkipped_ > 0) note += QStringLiteral(" (only the last %1 lines are listed)").arg(kMaxLogRows);
  LogNote->setText(note);
}

void TDeliveriesForm::FillHeldTable() {
  HeldJobs->setRowCount(0);
  int row = 0;
  // Jobs kept where they were are finished by the same command: they share
  // the list, their records' names ending in ".run".
  for (const auto* jobs : {&report_.held.jobs, &report_.held.kept}) {
    for (const HeldJobInfo& job : *jobs) {
      std::string failed;
      for (const HeldDestination& send : job.failed) {
        if (!failed.empty()) failed += "; ";
        failed += DescribeDestination(send);
      }
      // A job whose companion could not be read shows this text instead of any destinations.
      if (!job.readable) failed = "no readable companion";
      HeldJobs->insertRow(row);
      HeldJobs->setItem(row, 0, Cell(job.name, false));
      HeldJobs->setItem(row, 1, Cell(job.heldTime, false));
      HeldJobs->setItem(row, 2, Cell(job.originalJob, false));
      // The failed-destinations column is always highlighted.
      HeldJobs->setItem(row, 3, Cell(failed, true));
      ++row;
    }
  }
  HeldJobs->resizeColumnsToContents();
  // With no held or kept job listed, Resend now stays disabled.
  ResendNow->setEnabled(row > 0);
}

// Refilters the rows already loaded; the log is not read again.
void TDeliveriesForm::FailuresOnlyToggled() { FillLogTable(); }

void TDeliveriesForm::ResendNowClick() {
  std::set<int> selected;
  // A set gives the selected rows in order, each row once, even when a row is selected in several
  // cells.
  for (const QModelIndex& index : HeldJobs->selectionModel()->selectedRows()) selected.insert(index.row());
  if (selected.empty()) {
    ShowPlainMessage("Select the held jobs to resend.");
    return;
  }
  // The rights check comes after the selection check, so an empty selection gets the plain hint
  // instead.
  if (!queryAdminRights_()) {
    ShowWarningBox("Needs administrator privileges to operate!");
    return;
  }
  std::vector<std::string> names;
  // All names are read before any resend runs; the table is rebuilt only by the Refresh after
  // every job has run.
  for (const int row : selected) names.push_back(HeldJobs->item(row, 0)->text().toStdString());
  std::string outcome;
  // Jobs run one after another, since each ResendOne waits until its child process ends.
  for (const std::string& name : names) outcome += ResendOne(name) + "\n";
  Refresh();
  ShowPlainMessage(outcome);
}

std::string TDeliveriesForm::ResendOne(const std::string& name) {
  // The resend command's own program, in a process of its own: run as root
  // it takes on the held folder's owner for good, which this tool (still
  // to save as root afterwards) must not.
  const std::string program = platform::JoinPath(programFolder_, platform::ProgramFileName(kResendProgram));
  platform::ChildProcess child;
  if (!child.Start({program, name})) {
    return name + ": " + program + " could not be started: " + platform::SysErrorMessage(platform::GetLastError());
  }
  // A busy indicator (range 0 to 0) that appears only after 500 ms, so quick resends do not flash
  // it.
  QProgressDialog progress(QStringLiteral("Resending %1...").arg(Q(name)), QStringLiteral("&Stop"), 0, 0, this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  uint32_t exitCode = 0;
  // Each send waits at most its routing row's time-out, which may be none:
  // the user can stop the command (a stopped resend loses no job).
  while (!child.Wait(100, &exitCode)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    if (progress.wasCanceled()) {
      child.Terminate();
      return name + ": stopped; the job stays held";
    }
  }
  // The exit status speaks of the whole held folder; this job's fate is
  // whether it is still there.
  if (exitCode != kResendNothingHeld && exitCode != kResendStillHeld) {
    return name + ": the resend failed, exit status " + std::to_string(exitCode) + " (see the log lines)";
  }
  // Looks in the held folder under the data folder of the report shown when the button was
  // clicked.
  if (platform::PathEntryExists(platform::JoinPath(HeldFolder(report_.dataDir), name))) {
    return name + ": still held (see the log lines for each send's result)";
  }
  return name + ": delivered and removed";
}

}  // namespace setup
