// The Tools menu's Deliveries window on the offscreen platform: the same
// figures as rdx64status for a chosen day, the day's log lines with failures
// highlighted or alone, the hourly chart's counts, the main window's Refresh,
// and Resend now through the built resend command against a loopback spooler.
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <sstream>

#include "form_fixture.h"
#include "gui_test_support.h"
#include "router/held_store.h"
#include "setup/deliveries_form.h"
#include "setup/hour_chart.h"
#include "status/local_time.h"
#include "status/status_output.h"
#include "support/platform/clock.h"
#include "tests/common/file_text.h"
#include "tests/common/scoped_env.h"
#include "tests/spoolclient/fake_spooler.h"

using setup_test::FormFixture;
using setup_test::Q;
using setup_test::Texts;

namespace {

constexpr char kLog[] =
    "2025-03-14 09:00:01 Sent /m/a.prn to 127.0.0.1:20100 for Invoices, ret=-13\r\n"
    "2025-03-14 10:00:02 Sent /m/b.prn to 127.0.0.1:1 for Invoices, ret=210061\r\n"
    "2025-03-14 10:05:00 Copy file error 19\r\n"
    "2025-03-14 10:06:00 Did not locate printer Ghost in param. file\r\n"
    "2025-03-14 10:07:00 a line nobody writes\r\n";

// The router's clock and this process's agree on a fixed day.
class FixedDay {
 public:
  FixedDay() {
    platform::SetLocalTimeSource([] {
      platform::SystemTime time;
      time.year = 2025;
      time.month = 3;
      time.day = 14;
      time.hour = 10;
      time.minute = 20;
      time.second = 30;
      return time;
    });
  }
  ~FixedDay() { platform::SetLocalTimeSource({}); }
};

std::string Stampline(const FormFixture& f) { return f.root / "var/lib/Corvanta/Stampline"; }

setup::TDeliveriesForm& OpenDeliveries(setup::TForm1& form) {
  form.Deliveries1->trigger();
  return *form.DeliveriesForm;
}

}  // namespace

class DeliveriesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheDaysFiguresLinesAndChart();
  void resendNowSendsTheSelectedHeldJobs();
};

void DeliveriesWindowTest::showsTheDaysFiguresLinesAndChart() {
  FixedDay day;
  FormFixture f;
  corvanta_test::WriteFileText(Stampline(f) + "/rdx6420250314.txt", kLog);
  setup::TForm1& form = f.Create();
  f.Show();
  // Keyboard: Tools (Alt+T), then D; no other item of the menu takes D.
  QVERIFY(form.Deliveries1->text().startsWith(QStringLiteral("&D")));
  for (QAction* action : form.Tools1->actions()) {
    if (action != form.Deliveries1) QVERIFY(!action->text().contains(QStringLiteral("&D")));
  }
  setup::TDeliveriesForm& window = OpenDeliveries(form);
  QVERIFY(window.isVisible());
  QCOMPARE(window.DayEdit->date(), QDate(2025, 3, 14));

  // The same figures as the status command's report for the day.
  StatusOptions options;
  int64_t start = 0;
  QVERIFY(ParseDay("20250314", start));
  options.window = DayWindow(start);
  std::ostringstream expected;
  WriteStatusText(CollectStatus(options), expected);
  QCOMPARE(window.SummaryText->toPlainText(), Q(expected.str()));
  QVERIFY(window.Headline->text().startsWith(QStringLiteral("Sends: 2, failed: 1")));
  QVERIFY(window.Headline->text().contains(QStringLiteral("Printers not in the table: 1")));
  QCOMPARE(window.Chart->Counts()[9].sends, 1u);
  QCOMPARE(window.Chart->Counts()[9].failed, 0u);
  QCOMPARE(window.Chart->Counts()[10].sends, 1u);
  QCOMPARE(window.Chart->Counts()[10].failed, 1u);
  QVERIFY(!window.Chart->grab().isNull());

  // Every line, failures highlighted, each with its meaning.
  struct Expected {
    const char* time;
    bool attention;
    const char* meaning;
  };
  const Expected lines[] = {
      {"09:00:01", false, "delivered"},
      {"10:00:02", true, "connection refused"},
      {"10:05:00", true, "local copy failed"},
      {"10:06:00", true, "not in the routing table"},
      {"10:07:00", false, "not a line this tool knows"},
  };
  QCOMPARE(window.LogLines->rowCount(), 5);
  const QColor plain = window.LogLines->item(0, 1)->background().color();
  for (int row = 0; row < 5; ++row) {
    QCOMPARE(window.LogLines->item(row, 0)->text(), QString::fromLatin1(lines[row].time));
    QVERIFY2(window.LogLines->item(row, 2)->text().contains(QString::fromLatin1(lines[row].meaning)),
             qPrintable(window.LogLines->item(row, 2)->text()));
    QCOMPARE(window.LogLines->item(row, 1)->background().color() != plain, lines[row].attention);
  }
  QTest::mouseClick(window.FailuresOnly, Qt::LeftButton, {}, QPoint(4, window.FailuresOnly->height() / 2));
  QVERIFY(window.FailuresOnly->isChecked());
  QCOMPARE(window.LogLines->rowCount(), 3);
  QCOMPARE(window.LogLines->item(0, 0)->text(), QStringLiteral("10:00:02"));
  QCOMPARE(window.LogNote->text(), QStringLiteral("3 of 5 lines shown"));

  // The main window's Refresh reads the log again.
  corvanta_test::WriteFileText(Stampline(f) + "/rdx6420250314.txt",
                               std::string(kLog) + "2025-03-14 10:10:00 Sent /m/c.prn to h:1 for P, ret=-8\r\n");
  form.BitBtnRefrClick();
  QCOMPARE(window.LogLines->rowCount(), 4);
  QVERIFY(window.Headline->text().startsWith(QStringLiteral("Sends: 3, failed: 2")));

  // Another day has its own (empty) log.
  window.DayEdit->setDate(QDate(2025, 3, 13));
  QCOMPARE(window.LogLines->rowCount(), 0);
  QVERIFY(window.Headline->text().startsWith(QStringLiteral("Sends: 0, failed: 0")));
  QCOMPARE(Texts(f.messages), QStringList());
}

void DeliveriesWindowTest::resendNowSendsTheSelectedHeldJobs() {
  FixedDay day;
  // The resend command, a process of its own, logs on the same day.
  corvanta_test::ScopedEnv clock("CORVANTA_TEST_LOCAL_TIME", "2025-03-14 10:20:30.000");
  FormFixture f;
  std::filesystem::copy_file(BUILT_RESEND, f.programs / "rdx64resend");
  spooltest::FakeBehaviour answer;
  answer.reply = spooltest::ReplyBytes(0, 0);
  spooltest::FakeSpooler spooler(answer);
  const std::string dataDir = f.root / "var/lib/Corvanta";
  corvanta_test::WriteFileText(Stampline(f) + "/rdx6420250314.txt", "");
  for (const char* name : {"first", "second"}) {
    const std::string job = f.root / (std::string(name) + ".prn");
    corvanta_test::WriteFileText(job, std::string("%!PS ") + name);
    HeldCompanion companion;
    companion.originalJob = job;
    companion.heldTime = "2025-03-14 10:00:00";
    companion.sends.push_back({spooler.server(), "Invoices", 5, 210061, "2025-03-14 10:00:00"});
    AnsiString held;
    QVERIFY(HoldJob(dataDir, job, companion, held));
  }

  setup::TForm1& form = f.Create(false);
  f.Show();
  setup::TDeliveriesForm& window = OpenDeliveries(form);
  QCOMPARE(window.HeldJobs->rowCount(), 2);
  QVERIFY(window.HeldJobs->item(0, 3)->text().contains(Q(spooler.server() + " for Invoices: ret=210061")));
  QVERIFY(window.ResendNow->isEnabled());

  // Nothing selected, then no rights: nothing is sent.
  f.messages.clear();
  window.ResendNow->click();
  QCOMPARE(Texts(f.messages), QStringList{"Select the held jobs to resend."});
  window.HeldJobs->selectRow(0);
  f.messages.clear();
  window.ResendNow->click();
  QCOMPARE(Texts(f.messages), QStringList{"Needs administrator privileges to operate!"});
  QCOMPARE(spooler.connections(), 0u);

  // With rights the selected job goes, the other stays held.
  form.QueryAdminRights = [] { return true; };
  // Both were held in the same (fixed) millisecond: their order is random.
  const QString second = window.HeldJobs->item(1, 0)->text();
  const bool firstOnTop = window.HeldJobs->item(0, 2)->text().endsWith(QStringLiteral("first.prn"));
  window.HeldJobs->selectRow(0);
  f.messages.clear();
  window.ResendNow->click();
  QVERIFY(spooler.WaitForRequests(1));
  QCOMPARE(spooler.requests().size(), 1u);
  QCOMPARE(Q(spooler.requests()[0].body), firstOnTop ? QStringLiteral("%!PS first") : QStringLiteral("%!PS second"));
  QCOMPARE(window.HeldJobs->rowCount(), 1);
  QCOMPARE(window.HeldJobs->item(0, 0)->text(), second);
  QCOMPARE(f.messages.texts().size(), 1u);
  QVERIFY(Q(f.messages.texts()[0]).contains(QStringLiteral("delivered and removed")));
  // The resend's own log lines are in the day's table.
  QVERIFY(window.LogLines->rowCount() >= 2);
  QVERIFY(window.LogLines->item(0, 1)->text().startsWith(QStringLiteral("Resent ")));

  // A back end that refuses the job leaves it held, and says so.
  spooltest::FakeBehaviour refuse;
  refuse.reply = spooltest::ReplyBytes(77, 0);
  spooler.SetBehaviour(refuse);
  window.HeldJobs->selectRow(0);
  f.messages.clear();
  window.ResendNow->click();
  QCOMPARE(spooler.requests().size(), 2u);
  QCOMPARE(window.HeldJobs->rowCount(), 1);
  QCOMPARE(Texts(f.messages), QStringList{second + ": still held (see the log lines for each send's result)\n"});
  QVERIFY(window.HeldJobs->item(0, 3)->text().contains(QStringLiteral("ret=77")));
}

int main(int argc, char** argv) {
  DeliveriesWindowTest tests;
  return setup_test::RunGuiTests(argc, argv, tests);
}

#include "deliveries_window_test.moc"
