// The setup tool's windows as the Windows build makes them, offscreen under
// Wine: the main window over Wine's spooler reading the routing table, and
// the About box reading the version resource of kvp64setup.exe and the
// process token.
#include "support/platform/paths.h"
#include "support/platform/system_info.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "setup/about_form.h"
#include "setup/main_window.h"
#include "setup/string_grid.h"
#include "setup/system_spooler.h"
#include "tests/windows/windows_test_support.h"

using windows_test::ScopedEnv;
using windows_test::TempFolder;
using windows_test::WriteFileText;

class SetupWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    root_ = std::make_unique<TempFolder>();
    environment_ = std::make_unique<ScopedEnv>("CORVANTA_ROOT", root_->path());
    windows_test::fs::create_directories(*root_ / "etc/corvanta");
    windows_test::fs::create_directories(*root_ / "var/lib");
    platform::SetMessageBoxHandler([this](const std::string&, const std::string& text, int32_t) {
      messages_.push_back(QString::fromStdString(text));
      return 1;
    });
  }
  void cleanup() {
    platform::SetMessageBoxHandler(nullptr);
    environment_.reset();
    root_.reset();
    messages_.clear();
  }

  void mainWindowShowsTheRoutingTable() {
    WriteFileText(*root_ / "etc/corvanta/kvp64exe.dat", "Invoices\t127.0.0.1\t9100\t30\r\n");
    const std::unique_ptr<setup::Spooler> spooler = setup::CreateSystemSpooler();
    setup::TForm1 form(*spooler, platform::ExecutableFolder());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.StringGrid1->Cell(1, 1), QStringLiteral("Invoices"));
    QCOMPARE(form.StringGrid1->Cell(2, 1), QStringLiteral("127.0.0.1"));
    QCOMPARE(form.GridPrinters().front(), std::string("Invoices"));
    // The router it suggests is the program beside it, as Windows names it.
    QVERIFY2(form.EditExec->text().endsWith(QStringLiteral("\\rdx64run.exe\" \"%1\" \"%2\" \"%3\"")),
             qPrintable(form.EditExec->text()));
    QCOMPARE(messages_, QStringList());
    // For the documentation: the window as Windows draws it, when asked.
    const QString folder = qEnvironmentVariable("CORVANTA_SCREENSHOT_DIR");
    if (!folder.isEmpty()) QVERIFY(form.grab().save(folder + QStringLiteral("/setup-main-window-windows.png")));
  }

  void aboutBoxReadsTheProgramsVersionAndToken() {
    const std::unique_ptr<setup::Spooler> spooler = setup::CreateSystemSpooler();
    setup::TForm1 form(*spooler, platform::ExecutableFolder());
    setup::TAboutForm about(form, &form);
    about.VersionFileName = platform::ExecutableFolder() + "/kvp64setup.exe";
    form.show();
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.LabelVersion->text(), QStringLiteral("Program version: 1.0.11.0"));
    QCOMPARE(about.LabelElev->text(), platform::IsProcessElevated() ? QStringLiteral("Is elevated: True")
                                                                     : QStringLiteral("Is elevated: False"));
  }

 private:
  std::unique_ptr<TempFolder> root_;
  std::unique_ptr<ScopedEnv> environment_;
  QStringList messages_;
};

QTEST_MAIN(SetupWindowTest)
#include "setup_window_test.moc"
