// The main window driven as a user drives it, on the offscreen platform.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidgetSelectionRange>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "form_fixture.h"
#include "gui_test_support.h"
#include "setup/cell_editor.h"
#include "setup/messages.h"
#include "setup/string_grid.h"
#include "support/platform/paths.h"
#include "support/platform/win_error.h"

using setup_test::FormFixture;
using setup_test::Q;
using setup_test::Texts;

namespace {

// Copies the editor's list entries in order, so a test can compare the whole list in one QCOMPARE.
QStringList EditorItems(const QComboBox& editor) {
  QStringList items;
  for (int i = 0; i < editor.count(); ++i) items << editor.itemText(i);
  return items;
}

// The command the form falls back to: the router program in the fixture's programs folder, quoted,
// followed by the three quoted placeholders %1, %2 and %3.
QString DefaultCommand(const FormFixture& f) {
  return Q("\"" + f.programs.path() + "/rdx64run\" \"%1\" \"%2\" \"%3\"");
}

}  // namespace

// QTest runs each private slot as its own test, and takes startupChecks' rows from the slot of the
// same name ending in _data.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void missingTableLeavesFiveRows();
  void tenLinesGrowTheGridAndAShorterReloadClearsTheRest();
  void cellsShowTheFieldsAndTheProtocol();
  void storedSettingsAreShownWithSaveDisabled();
  void anUnreadablePortCommandGivesTheDefault();
  void fixedCellsAreRefused();
  void theEditorOffersEachColumnsList();
  void printerListIsEmptyWithoutPrinters();
  void pickingAProtocolWritesItsPort();
  void typingUpdatesTheCellAtEveryKeystroke();
  void commitRulesNeedAVisibleEditor();
  void localCopyFolderIsChosenInTheFolderBrowser();
  void theEditorFollowsItsCell();
  void addingAndClearingRows();
  void theEditorStaysBelowTheHeadingRow();
  void enterAndEscInAnOpenListOnlyActOnTheList();
  void f4AndAltDownOpenTheCurrentCellsList();
  void keysEditAndMoveAsInASpreadsheet();
  void choosingTheRouterProgram();
  void menusAndKeys();
  void monitorDirectoryItems();
  void printersFolderAndHelpOpenInTheBrowser();
  void portItemsReachTheSpooler();
  void startupChecks();
  void startupChecks_data();
};

// Without a routing table the grid keeps its minimum of one heading row plus four empty rows, and
// six columns: the row-number column plus five fields.
void MainWindowTest::missingTableLeavesFiveRows() {
  FormFixture f;
  setup::TForm1& form = f.Create();
  QCOMPARE(form.StringGrid1->RowCount(), 5);
  QCOMPARE(form.StringGrid1->ColCount(), 6);
  const QStringList headings{"Printer", "Dest.server", "Protocol", "Port/Location", "Timeout (sec)"};
  for (int column = 1; column <= 5; ++column) {
    QCOMPARE(f.Cell(column, 0), headings[column - 1]);
    QCOMPARE(form.StringGrid1->ColWidth(column), 120);
    for (int row = 1; row <= 4; ++row) QCOMPARE(f.Cell(column, row), QString());
  }
  QCOMPARE(form.StringGrid1->ColWidth(0), 40);
  // Column 0 only numbers the rows and takes no edits; its cells hold 1 to 4 here.
  for (int row = 1; row <= 4; ++row) QCOMPARE(f.Cell(0, row), QString::number(row));
  // Without a PortCommand in the registry the default is offered, ready to save.
  QCOMPARE(form.EditExec->text(), DefaultCommand(f));
  QVERIFY(form.BitBtnOk->isEnabled());
  QCOMPARE(form.EditDir->text(), QString());
  QVERIFY(form.EditExec->isReadOnly());
  QVERIFY(form.EditDir->isReadOnly());
  QCOMPARE(form.PortName, std::string("RPT1:"));
  // Row 1 starts highlighted across every column.
  const QList<QTableWidgetSelectionRange> ranges = form.StringGrid1->selectedRanges();
  QCOMPARE(ranges.size(), 1);
  QCOMPARE(ranges.first().topRow(), 0);
  QCOMPARE(ranges.first().bottomRow(), 0);
  QCOMPARE(ranges.first().leftColumn(), 0);
  QCOMPARE(ranges.first().rightColumn(), 4);

  f.Show();
  QCOMPARE(form.windowTitle(), QStringLiteral("32/64bit Redirect Port monitor Setup"));
  // The window has a fixed size, since its minimum and maximum size are equal.
  QCOMPARE(form.ClientArea->size(), QSize(640, 367));
  QCOMPARE(form.minimumSize(), form.maximumSize());
  // GridTop is the vertical offset the form adds to a cell's rectangle when it places the editor
  // over the grid.
  QCOMPARE(form.GridTop, 105);
  QVERIFY(!form.ComboBox1->isVisible());
  QCOMPARE(form.Label1->text(), QStringLiteral("Executable + params"));
  QCOMPARE(form.Label2->text(), QStringLiteral("Monitor directory"));
  QCOMPARE(form.Button1->text(), QStringLiteral("..."));
  QCOMPARE(form.Timer1->interval(), 50);
  QVERIFY(form.Timer1->isActive());
  QVERIFY(Texts(f.messages).isEmpty());
  for (QPushButton* button : {form.BitBtnAdd, form.BitBtnSub, form.BitBtnOk, form.BitBtnCan, form.BitBtnRefr}) {
    QCOMPARE(button->size(), QSize(25, 25));
    QVERIFY(!button->icon().isNull());
    QVERIFY(button->text().isEmpty());
  }
}

void MainWindowTest::tenLinesGrowTheGridAndAShorterReloadClearsTheRest() {
  FormFixture f;
  std::string ten;
  // Ten lines are more than the minimum, so the grid grows to 11 rows: the heading plus one row
  // per line.
  for (int i = 1; i <= 10; ++i) ten += "P" + std::to_string(i) + "\tserver" + std::to_string(i) + "\t20100\t60\r\n";
  f.WriteTable(ten);
  setup::TForm1& form = f.Create();
  QCOMPARE(form.StringGrid1->RowCount(), 11);
  QCOMPARE(f.Cell(1, 10), QStringLiteral("P10"));
  QCOMPARE(f.Cell(0, 10), QStringLiteral("10"));

  // Uses bare LF line ends. The save below writes CRLF, so line ends are normalised on the way
  // through.
  f.WriteTable("N1\ta\t20004\t1\nN2\tb\t20004\t2\nN3\tc\t20004\t3\n");
  QTest::mouseClick(form.BitBtnRefr, Qt::LeftButton);
  // A shorter reload keeps the row count at 11, but it empties rows 4 to 10 and leaves their row
  // numbers in place.
  QCOMPARE(form.StringGrid1->RowCount(), 11);
  QCOMPARE(f.Cell(1, 1), QStringLiteral("N1"));
  // The protocol cell is not stored in the file. It is derived from the port: here 20004 shows the
  // first of the two protocols, 20100 the second, and anything else shows Unknown.
  QCOMPARE(f.Cell(3, 3), QStringLiteral("Vellum"));
  for (int row = 4; row <= 10; ++row) {
    for (int column = 1; column <= 5; ++column) QCOMPARE(f.Cell(column, row), QString());
    QCOMPARE(f.Cell(0, row), QString::number(row));
  }
  // The next save writes the file back as it was, not the rows it had lost.
  QTest::mouseClick(form.BitBtnSub, Qt::LeftButton);  // row 1
  QTest::mouseClick(form.BitBtnOk, Qt::LeftButton);
  QCOMPARE(Q(f.Table()), QStringLiteral("N2\tb\t20004\t2\r\nN3\tc\t20004\t3\r\n"));

  // A file removed by hand empties the grid on reload.
  std::filesystem::remove(platform::RoutingTablePath());
  QTest::mouseClick(form.BitBtnRefr, Qt::LeftButton);
  for (int row = 1; row <= 10; ++row) QCOMPARE(f.Cell(1, row), QString());
}

void MainWindowTest::cellsShowTheFieldsAndTheProtocol() {
  FormFixture f;
  // File fields are printer, server, port and timeout. They fill grid columns 1, 2, 4 and 5, and
  // column 3 is derived from the port.
  f.WriteTable(
      "Invoices\t10.0.0.7\t20100\t60\r\n"
      "Labels\thost\t020004\t\r\n"
      "Odd\thost\tabc\tnot a number\r\n"
      "Short\tserver\r\n"
      "Extra\ta\tb\tc\td\te\r\n");
  setup::TForm1& form = f.Create();
  QCOMPARE(form.StringGrid1->RowCount(), 6);
  QCOMPARE(f.Cell(1, 1), QStringLiteral("Invoices"));
  QCOMPARE(f.Cell(2, 1), QStringLiteral("10.0.0.7"));
  QCOMPARE(f.Cell(3, 1), QStringLiteral("Stampline"));
  QCOMPARE(f.Cell(4, 1), QStringLiteral("20100"));
  QCOMPARE(f.Cell(5, 1), QStringLiteral("60"));
  QCOMPARE(f.Cell(3, 2), QStringLiteral("Vellum"));
  // The port text stays as written, while "020004" still counts as 20004 when the protocol is
  // chosen.
  QCOMPARE(f.Cell(4, 2), QStringLiteral("020004"));
  QCOMPARE(f.Cell(3, 3), QStringLiteral("Unknown"));
  // A port that is not a number shows Unknown, and a timeout that is not a number is shown as it
  // stands.
  QCOMPARE(f.Cell(5, 3), QStringLiteral("not a number"));
  QCOMPARE(f.Cell(1, 4), QStringLiteral("Short"));
  QCOMPARE(f.Cell(2, 4), QStringLiteral("server"));
  // A line with only two fields leaves port and timeout empty, and an empty port gives Unknown.
  QCOMPARE(f.Cell(3, 4), QStringLiteral("Unknown"));
  QCOMPARE(f.Cell(4, 4), QString());
  QCOMPARE(f.Cell(5, 4), QString());
  // With six fields, column 5 shows the fourth field "c", and the fifth and sixth fields are not
  // shown.
  QCOMPARE(f.Cell(5, 5), QStringLiteral("c"));
}

void MainWindowTest::storedSettingsAreShownWithSaveDisabled() {
  FormFixture f;
  f.StoreSetting("PortCommand", "\"/opt/x/rdx64run\" \"%1\" \"%2\" \"%3\"");
  f.StoreSetting("FirstTempDir", "/var/spool/rdx64mon");
  setup::TForm1& form = f.Create();
  QCOMPARE(form.EditExec->text(), QStringLiteral("\"/opt/x/rdx64run\" \"%1\" \"%2\" \"%3\""));
  QCOMPARE(form.EditDir->text(), QStringLiteral("/var/spool/rdx64mon"));
  // Save stays disabled because the shown values are the stored ones.
  QVERIFY(!form.BitBtnOk->isEnabled());
}

void MainWindowTest::anUnreadablePortCommandGivesTheDefault() {
  FormFixture f;
  // A stored command whose quoted program path is 300 characters long is not used. The form offers
  // the default instead, and enables save so the default can be stored.
  f.StoreSetting("PortCommand", "\"" + std::string(300, 'x') + "\" \"%1\" \"%2\" \"%3\"");
  setup::TForm1& form = f.Create();
  QCOMPARE(form.EditExec->text(), DefaultCommand(f));
  QVERIFY(form.BitBtnOk->isEnabled());
  f.Show();
  QTest::mouseClick(form.BitBtnOk, Qt::LeftButton);
  QCOMPARE(Texts(f.messages), QStringList());
  QCOMPARE(Q(f.StoredSetting("PortCommand").value_or("")), DefaultCommand(f));
}

void MainWindowTest::fixedCellsAreRefused() {
  FormFixture f;
  setup::TForm1& form = f.Create();
  f.Show();
  bool canSelect = true;
  // StringGrid1SelectCell clears canSelect for the fixed column 0 and, below, for the heading row
  // 0.
  form.StringGrid1SelectCell(0, 1, canSelect);
  QVERIFY(!canSelect);
  QVERIFY(!form.ComboBox1->isVisible());
  f.ClickCell(2, 1);
  QVERIFY(form.ComboBox1->isVisible());
  canSelect = true;
  form.StringGrid1SelectCell(3, 0, canSelect);
  QVERIFY(!canSelect);
  // EditCol and EditRow still name the last accepted cell, column 2 of row 1.
  QVERIFY2(form.ComboBox1->isVisible(), "a refused selection leaves the editor as it was");
  QCOMPARE(form.EditCol, 2);
  QCOMPARE(form.EditRow, 1);
}

void MainWindowTest::theEditorOffersEachColumnsList() {
  FormFixture f;
  f.StoreSetting("PortCommand", "cmd");
  f.spooler.AddPrinter("beta", "LPT1:");
  f.spooler.AddPrinter("Alpha", "LPT1:");
  f.spooler.AddPrinter("gamma", "LPT1:");
  f.WriteTable(
      "gamma\t10.0.0.7\t20100\t60\r\n"
      "beta\tLOCALHOST\t9100\t90\r\n"
      "Other\t10.0.0.7\t20100\t\r\n");
  setup::TForm1& form = f.Create();
  f.Show();
  setup::CellEditor* editor = form.ComboBox1;

  f.ClickCell(1, 1);
  QVERIFY(editor->isVisible());
  QVERIFY(!editor->isEditable());
  // The printer list is sorted without regard to case ("Alpha" before "beta"), with ANYPRINTER
  // appended. It is not editable, so only installed printers can be picked.
  QCOMPARE(EditorItems(*editor), (QStringList{"Alpha", "beta", "gamma", "ANYPRINTER"}));
  QCOMPARE(editor->currentIndex(), 2);
  // CellTextAtSelect keeps the cell's text as it was when the cell was selected.
  QCOMPARE(form.CellTextAtSelect, QStringLiteral("gamma"));
  const QRect rect = form.StringGrid1->CellRect(1, 1);
  QCOMPARE(form.EditRect, rect);
  // The editor covers the cell's rectangle moved down by GridTop. The cell's left edge is the
  // 40-pixel column 0 plus the grid's frame.
  QCOMPARE(editor->geometry(), QRect(rect.left(), form.GridTop + rect.top(), rect.width(), rect.height()));
  QCOMPARE(rect.left(), 40 + form.StringGrid1->frameWidth());

  f.ClickCell(1, 3);
  QCOMPARE(editor->currentIndex(), -1);  // a printer that is not installed selects nothing

  f.ClickCell(2, 2);
  QVERIFY(editor->isEditable());
  QCOMPARE(EditorItems(*editor),
           (QStringList{"", "127.0.0.1", "localhost", "localcopy.invalid", "proxy:255.1.1.1", "10.0.0.7"}));
  // The shown text is the matching list item's, so the cell's "LOCALHOST" appears as "localhost".
  QCOMPARE(editor->currentText(), QStringLiteral("localhost"));  // found ignoring case

  f.ClickCell(3, 1);
  QVERIFY(!editor->isEditable());
  QCOMPARE(EditorItems(*editor), (QStringList{"Vellum", "Stampline"}));
  // Row 1's port 20100 selects the second protocol, index 1.
  QCOMPARE(editor->currentIndex(), 1);

  f.ClickCell(4, 2);
  // The port list is blank, 20004 and 20100, then table ports not already present: only 9100 is
  // added, because 20100 is already listed.
  QCOMPARE(EditorItems(*editor), (QStringList{"", "20004", "20100", "9100"}));
  f.ClickCell(5, 1);
  // The timeout list is blank, 60 and 120, then 90 from the table. Row 3's empty timeout adds
  // nothing.
  QCOMPARE(EditorItems(*editor), (QStringList{"", "60", "120", "90"}));
  QCOMPARE(editor->currentText(), QStringLiteral("60"));
  QVERIFY2(!form.BitBtnOk->isEnabled(), "selecting cells changes nothing");

  // The smallest editor is 30 pixels wide.
  form.PlaceEditor(QRect(QPoint(5, 6), QPoint(14, 25)));
  // The rectangle from (5,6) to (14,25) is 10 wide and 20 high. The width is raised to 30, the
  // height is kept, and the top moves down by GridTop.
  QCOMPARE(editor->geometry(), QRect(5, form.GridTop + 6, 30, 20));
}

void MainWindowTest::printerListIsEmptyWithoutPrinters() {
  FormFixture f;
  setup::TForm1& form = f.Create();
  f.Show();
  f.ClickCell(1, 1);
  QCOMPARE(form.ComboBox1->count(), 0);
  f.spooler.AddPrinter("Invoices", "LPT1:");
  // A failing printer enumeration leaves the list empty and shows no message.
  f.spooler.Fail(setup::MemorySpooler::Operation::EnumPrinters, 1722);
  f.ClickCell(1, 2);
  QCOMPARE(form.ComboBox1->count(), 0);
  QCOMPARE(Texts(f.messages), QStringList());
}

void MainWindowTest::pickingAProtocolWritesItsPort() {
  FormFixture f;
  f.StoreSetting("PortCommand", "cmd");
  f.WriteTable("A\th\t20004\t\r\nB\th\tsomething\t\r\n");
  // Row B reads as "Unknown": set its protocol cell to Stampline as if picked before.
  setup::TForm1& form = f.Create();
  // Row B's port "something" reads as Unknown, so its protocol text is set directly for the second
  // half of the test.
  f.SetCell(3, 2, "Stampline");
  f.Show();

  f.ClickCell(3, 1);
  form.ComboBox1->setFocus();
  // Moving to the second protocol also writes that protocol's port, 20100, into the port cell and
  // marks the form changed.
  QTest::keyClick(form.ComboBox1, Qt::Key_Down);  // Vellum -> Stampline
  QCOMPARE(f.Cell(3, 1), QStringLiteral("Stampline"));
  QCOMPARE(f.Cell(4, 1), QStringLiteral("20100"));
  QVERIFY(form.BitBtnOk->isEnabled());
  // Going back writes the first protocol's port, 20004.
  QTest::keyClick(form.ComboBox1, Qt::Key_Up);
  QCOMPARE(f.Cell(3, 1), QStringLiteral("Vellum"));
  QCOMPARE(f.Cell(4, 1), QStringLiteral("20004"));

  QTest::mouseClick(form.BitBtnRefr, Qt::LeftButton);
  QVERIFY(!form.BitBtnOk->isEnabled());
  f.SetCell(3, 2, "Stampline");
  f.ClickCell(3, 2);
  QCOMPARE(form.ComboBox1->currentIndex(), 1);
  // Picking the protocol already shown still writes its port (20100 replaces "something"). Save
  // stays disabled, because only a change of the protocol text counts as a change.
  emit form.ComboBox1->activated(1);  // the same protocol picked again
  QCOMPARE(f.Cell(4, 2), QStringLiteral("20100"));
  QVERIFY2(!form.BitBtnOk->isEnabled(), "the protocol text did not change");
}

void MainWindowTest::typingUpdatesTheCellAtEveryKeystroke() {
  FormFixture f;
  f.StoreSetting("PortCommand", "cmd");
  f.WriteTable("A\told\t20100\t60\r\n");
  setup::TForm1& form = f.Create();
  f.Show();
  // Row 2 is an empty row, because the table has only one line.
  f.ClickCell(2, 2);
  QVERIFY(!form.BitBtnOk->isEnabled());
  form.ComboBox1->setFocus();
  // Each keystroke copies the editor's text into the cell at once, so "s" alone already enables
  // save.
  QTest::keyClick(form.ComboBox1, Qt::Key_S);
  QCOMPARE(f.Cell(2, 2), QStringLiteral("s"));
  QVERIFY(form.BitBtnOk->isEnabled());
  QTest::keyClicks(form.ComboBox1, "rv");
  QCOMPARE(f.Cell(2, 2), QStringLiteral("srv"));

  QTest::mouseClick(form.BitBtnRefr, Qt::LeftButton);
  f.ClickCell(5, 1);
  form.ComboBox1->setFocus();
  // End puts the caret after "60", so the typed 0 gives "600". Backspace then brings editor and
  // cell back to "60".
  QTest::keyClick(form.ComboBox1, Qt::Key_End);
  QTest::keyClick(form.ComboBox1, Qt::Key_0);
  QCOMPARE(f.Cell(5, 1), QStringLiteral("600"));
  QTest::keyClick(form.ComboBox1, Qt::Key_Backspace);
  QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("60"));
  QCOMPARE(f.Cell(5, 1), QStringLiteral("60"));  // taken back: the cell follows the editor
}

void MainWindowTest::commitRulesNeedAVisibleEditor() {
  FormFixture f;
  f.StoreSetting("PortCommand", "cmd");
  f.WriteTable("A\told\t20100\t60\r\n");
  setup::TForm1& form = f.Create();
  f.Show();
  f.ClickCell(3, 1);
  // With the editor hidden, neither commit handler may write to the cell.
  form.ComboBox1->hide();
  {
    // The blocker keeps setCurrentIndex from firing the editor's own handlers, so only the
    // explicit ComboBox1Select call below is tested.
    const QSignalBlocker quiet(form.ComboBox1);
    form.ComboBox1->setCurrentIndex(0);
  }
  form.ComboBox1Select();
  QCOMPARE(f.Cell(3, 1), QStringLiteral("Stampline"));
  f.ClickCell(2, 1);
  form.ComboBox1->hide();
  form.ComboBox1->setEditText(QStringLiteral("typed"));
  form.ComboBox1Change();
  QCOMPARE(f.Cell(2, 1), QStringLiteral("old"));
  QVERIFY(!form.BitBtnOk->isEnabled());
}

void MainWindowTest::localCopyFolderIsChosenInTheFolderBrowser() {
  FormFixture f;
  f.StoreSetting("PortCommand", "cmd");
  // A port cell whose server is the local-copy entry holds a folder. Row B's server differs in
  // case, so it is used for the case where the browser is not offered.
  f.WriteTable("A\tlocalcopy.invalid\t/srv/old\t\r\nB\tLOCALCOPY.INVALID\t/srv/b\t\r\n");
  setup::TForm1& form = f.Create();
  QStringList asked;
  std::optional<QString> answer = QStringLiteral("/srv/new");
  // Records the caption and starting folder the form asks with. It returns the scripted answer,
  // and an empty optional stands for a cancelled browser.
  form.BrowseForFolder = [&](const QString& caption, const QString& start) {
    asked << caption << start;
    return answer;
  };
  f.Show();
  f.ClickCell(4, 1);
  form.ComboBox1->showPopup();
  // Opening the list asks the folder browser instead. Its starting folder is the cell's current
  // text, and the list itself never shows.
  QCOMPARE(asked, (QStringList{"Save folder", "/srv/old"}));
  QVERIFY(!form.ComboBox1->view()->isVisible());
  QCOMPARE(f.Cell(4, 1), QStringLiteral("/srv/new"));
  QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("/srv/new"));
  QVERIFY(form.BitBtnOk->isEnabled());

  QTest::mouseClick(form.BitBtnRefr, Qt::LeftButton);
  answer.reset();
  asked.clear();
  f.ClickCell(4, 1);
  form.ComboBox1->showPopup();
  QCOMPARE(asked.size(), 2);
  // A cancelled browser leaves the cell as it was and save disabled.
  QCOMPARE(f.Cell(4, 1), QStringLiteral("/srv/old"));  // cancelled
  QVERIFY(!form.BitBtnOk->isEnabled());

  asked.clear();
  f.ClickCell(4, 2);
  form.ComboBox1->showPopup();
  QVERIFY2(asked.isEmpty(), "the server must be the sentinel exactly, case included");
  // QTRY polls because the popup appears only once events are processed.
  QTRY_VERIFY(form.ComboBox1->view()->isVisible());
  form.ComboBox1->hidePopup();
}

void MainWindowTest::theEditorFollowsItsCell() {
  FormFixture f;
  setup::TForm1& form = f.Create();
  f.Show();
  f.ClickCell(2, 1);
  const QRect before = form.ComboBox1->geometry();
  // Model column 0 is grid column 1, so widening it from 120 to 180 moves grid column 2, and the
  // editor over it, 60 pixels right.
  form.StringGrid1->setColumnWidth(0, 180);  // column 1 grows by 60
  // Polls, because the editor moves only after the resize reaches the form.
  QTRY_COMPARE(form.ComboBox1->x(), before.x() + 60);
  QCOMPARE(form.EditRect, form.StringGrid1->CellRect(2, 1));
  QCOMPARE(form.ComboBox1->width(), before.width());
}

void MainWindowTest::addingAndClearingRows() {
  FormFixture f;
  f.StoreSetting("PortCommand", "cmd");
  f.WriteTable("A\ta\t1\t1\r\nB\tb\t2\t2\r\n");
  setup::TForm1& form = f.Create();
  f.Show();
  QTest::mouseClick(form.BitBtnAdd, Qt::LeftButton);
  // Two table lines leave five rows (heading, A, B and two empty ones). Add appends a sixth,
  // numbered 5.
  QCOMPARE(form.StringGrid1->RowCount(), 6);
  QCOMPARE(f.Cell(0, 5), QStringLiteral("5"));
  QVERIFY2(!form.BitBtnOk->isEnabled(), "an empty row is no change");

  f.ClickCell(2, 2);
  QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("b"));
  // Remove clears the current row's five fields but keeps the row itself. The editor stays on the
  // cell and shows the now empty text.
  QTest::mouseClick(form.BitBtnSub, Qt::LeftButton);
  for (int column = 1; column <= 5; ++column) QCOMPARE(f.Cell(column, 2), QString());
  QVERIFY(form.ComboBox1->isVisible());
  QCOMPARE(form.ComboBox1->currentText(), QString());
  QCOMPARE(f.Cell(1, 1), QStringLiteral("A"));
  QCOMPARE(form.StringGrid1->RowCount(), 6);
  QVERIFY(form.BitBtnOk->isEnabled());
}

void MainWindowTest::theEditorStaysBelowTheHeadingRow() {
  FormFixture f;
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "P" + std::to_string(i) + "\th\t20004\t60\r\n";
  f.WriteTable(lines);
  setup::TForm1& form = f.Create();
  f.Show();
  setup::StringGrid* grid = form.StringGrid1;
  // At the end of the list the last row is shown whole and the top row is cut by the heading row.
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
  const int topRow = grid->rowAt(0);
  const QRect partial = grid->visualRect(grid->model()->index(topRow, 1));
  if (partial.top() >= 0) QSKIP("the grid shows whole rows only at this size");
  // A click at viewport y=1 lands on that partly hidden row, which the grid numbers topRow + 1.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(partial.center().x(), 1));
  QCOMPARE(form.EditRow, topRow + 1);
  QVERIFY(form.ComboBox1->isVisible());
  const int headingBottom = grid->geometry().top() + grid->viewport()->geometry().top();
  QVERIFY2(form.ComboBox1->geometry().top() >= headingBottom, "the editor covers the heading row");
  // The editor's top is clipped to the heading's bottom, while its bottom stays on the row's
  // bottom, converted to form coordinates.
  QCOMPARE(form.ComboBox1->geometry().bottom(), form.GridTop + partial.bottom() + grid->viewport()->geometry().top());
}

void MainWindowTest::enterAndEscInAnOpenListOnlyActOnTheList() {
  FormFixture f;
  f.StoreSetting("PortCommand", "cmd");
  f.WriteTable("A\th\t20004\t60\r\n");
  setup::TForm1& form = f.Create();
  f.Show();
  // Both this unsaved text and the table are checked after each key, to catch Enter or Esc in the
  // list acting on the whole window.
  form.EditExec->setText("changed, not saved");  // unsaved work that Esc must not drop
  const std::string tableBefore = f.Table();

  // Enter in the list of each kind of column takes the highlighted item and nothing else.
  struct Case {
    int column;
    QString expected;
  };
  for (const Case& c : {Case{3, "Stampline"}, Case{5, "120"}}) {
    f.ClickCell(c.column, 1);
    form.ComboBox1->setFocus();
    form.ComboBox1->showPopup();
    QTRY_VERIFY(form.ComboBox1->view()->isVisible());
    QAbstractItemView* list = form.ComboBox1->view();
    list->setCurrentIndex(list->model()->index(form.ComboBox1->findText(c.expected), 0));
    // Return in the list takes the highlighted item into the cell only. It does not save the table
    // or the command, and does not close the window.
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!form.ComboBox1->view()->isVisible());
    QCOMPARE(f.Cell(c.column, 1), c.expected);
    QVERIFY(form.isVisible());
    QCOMPARE(f.Table(), tableBefore);
    QCOMPARE(Q(f.StoredSetting("PortCommand").value_or("")), QStringLiteral("cmd"));
  }

  // Esc closes the list and leaves the cell and the window as they were.
  f.ClickCell(3, 1);
  form.ComboBox1->setFocus();
  form.ComboBox1->showPopup();
  QTRY_VERIFY(form.ComboBox1->view()->isVisible());
  QAbstractItemView* list = form.ComboBox1->view();
  // Highlighting without Return must not change the cell, which keeps the value picked above.
  list->setCurrentIndex(list->model()->index(0, 0));  // Vellum highlighted, not taken
  QTest::keyClick(list, Qt::Key_Escape);
  QTRY_VERIFY(!form.ComboBox1->view()->isVisible());
  QCOMPARE(f.Cell(3, 1), QStringLiteral("Stampline"));
  QVERIFY(form.isVisible());
  QCOMPARE(form.EditExec->text(), QStringLiteral("changed, not saved"));

  // Outside the list the keys keep their window-wide meaning.
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  // Outside the list, Return saves. The stored command becomes the edited text, and the table gets
  // the picks: picking the second protocol wrote port 20100 and the timeout became 120, giving
  // "A\th\t20100\t120".
  QTest::keyClick(form.StringGrid1, Qt::Key_Return);
  QCOMPARE(Q(f.StoredSetting("PortCommand").value_or("")), QStringLiteral("changed, not saved"));
  QCOMPARE(Q(f.Table()), QStringLiteral("A\th\t20100\t120\r\n"));
  QTest::keyClick(form.StringGrid1, Qt::Key_Escape);
  QVERIFY(!form.isVisible());
}

// Keys go where the focus is, as a user's would.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Sends to whatever holds focus right now, so the tests also check where focus actually went.
  QWidget* target = QApplication::focusWidget();
  QVERIFY(target != nullptr);
  QTest::keyClick(target, key, modifiers);
}

void MainWindowTest::keysEditAndMoveAsInASpreadsheet() {
  FormFixture f;
  f.StoreSetting("PortCommand", "cmd");
  f.WriteTable("A\th\t20004\t60\r\nB\th\t20100\t60\r\n");
  setup::TForm1& form = f.Create();
  f.Show();
  form.activateWindow();
  QTRY_VERIFY(form.isActiveWindow());

  // Typing after one click edits the clicked cell, not some other row.
  f.ClickCell(5, 4);
  form.StringGrid1->setFocus();
  PressKey(Qt::Key_3);
  PressKey(Qt::Key_0);
  QCOMPARE(f.Cell(5, 4), QStringLiteral("30"));
  QCOMPARE(f.Cell(5, 1), QStringLiteral("60"));

  struct Case {
    const char* name;
    int column, row;  // the cell clicked
    bool inEditor;    // the keys go to its editor (as after a pick), else to the grid
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int toColumn, toRow;  // 0: the focus left the grid
  };
  // The last grid row. Tab from its column 5 has no next cell, so the focus leaves the grid.
  const int last = form.StringGrid1->RowCount() - 1;
  for (const Case& c : {Case{"Right after a pick", 3, 1, true, Qt::Key_Right, Qt::NoModifier, 4, 1},
                        Case{"Right at the end of typed text", 4, 1, true, Qt::Key_Right, Qt::NoModifier, 5, 1},
                        Case{"Left at its start", 2, 2, true, Qt::Key_Left, Qt::NoModifier, 1, 2},
                        Case{"Tab in the editor wraps to the next row", 5, 1, true, Qt::Key_Tab, Qt::NoModifier, 1, 2},
                        Case{"Shift+Tab on the grid", 1, 2, false, Qt::Key_Backtab, Qt::ShiftModifier, 5, 1},
                        Case{"Tab on the grid", 2, 3, false, Qt::Key_Tab, Qt::NoModifier, 3, 3},
                        Case{"Tab after the last cell leaves", 5, last, true, Qt::Key_Tab, Qt::NoModifier, 0, 0}}) {
    qInfo() << c.name;
    f.ClickCell(c.column, c.row);
    if (c.inEditor) {
      form.ComboBox1->setFocus();
      // Home or End first puts the caret at the text's edge, where the arrow moves to the next
      // cell rather than the caret.
      if (c.key == Qt::Key_Right) PressKey(Qt::Key_End);
      if (c.key == Qt::Key_Left) PressKey(Qt::Key_Home);
    } else {
      form.StringGrid1->setFocus();
    }
    PressKey(c.key, c.modifiers);
    // A target column of 0 marks that focus must have left both the grid and the editor.
    if (c.toColumn == 0) {
      QVERIFY(!form.StringGrid1->hasFocus());
      QVERIFY(!form.ComboBox1->isAncestorOf(QApplication::focusWidget()) && !form.ComboBox1->hasFocus());
      continue;
    }
    // currentColumn and currentRow are model indices, one less than grid coordinates, hence the +
    // 1.
    QCOMPARE(form.StringGrid1->currentColumn() + 1, c.toColumn);
    QCOMPARE(form.StringGrid1->currentRow() + 1, c.toRow);
    QCOMPARE(form.EditCol, c.toColumn);
    QCOMPARE(form.EditRow, c.toRow);
    QVERIFY(form.ComboBox1->isVisible());
  }
  // Esc still closes the window without asking.
  form.StringGrid1->setFocus();
  PressKey(Qt::Key_Escape);
  QTRY_VERIFY(!form.isVisible());
}

void MainWindowTest::f4AndAltDownOpenTheCurrentCellsList() {
  FormFixture f;
  f.StoreSetting("PortCommand", "cmd");
  f.WriteTable("A\th\t20004\t60\r\n");
  f.spooler.AddPrinter("A", "LPT1:");
  setup::TForm1& form = f.Create();
  f.Show();
  form.StringGrid1->setFocus();
  struct Case {
    int column;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString firstItem;
  };
  for (const Case& c : {Case{3, Qt::Key_F4, Qt::NoModifier, "Vellum"}, Case{4, Qt::Key_Down, Qt::AltModifier, ""},
                        Case{1, Qt::Key_F4, Qt::NoModifier, "A"}}) {
    // Model row 0 and column c.column - 1 are grid row 1 and grid column c.column.
    form.StringGrid1->setCurrentCell(0, c.column - 1);
    form.ComboBox1->hide();  // the editor left, as after a focus change
    // On the grid, F4 or Alt+Down puts the editor on the current cell and opens its list. The
    // first item tells which column's list opened: the first protocol, the blank port entry, or
    // printer "A".
    QTest::keyClick(form.StringGrid1, c.key, c.modifiers);
    QTRY_VERIFY(form.ComboBox1->view()->isVisible());
    QCOMPARE(form.EditCol, c.column);
    QCOMPARE(form.EditRow, 1);
    QCOMPARE(form.ComboBox1->itemText(0), c.firstItem);
    QTest::keyClick(form.ComboBox1->view(), Qt::Key_Escape);
    QTRY_VERIFY(!form.ComboBox1->view()->isVisible());
    form.StringGrid1->setFocus();
  }
  QCOMPARE(f.Cell(1, 1), QStringLiteral("A"));
  QVERIFY(form.isVisible());
}

void MainWindowTest::choosingTheRouterProgram() {
  FormFixture f;
  f.StoreSetting("PortCommand", "old");
  setup::TForm1& form = f.Create();
  QString title, filter, preset;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  std::optional<QString> answer = QStringLiteral("/opt/corvanta/rdx64run");
  // Stands in for showing the dialog. It records how the form set the dialog up and returns the
  // scripted path, or nothing for a cancel.
  form.RunOpenDialog = [&](QFileDialog& dialog, const QString& fileName) {
    title = dialog.windowTitle();
    filter = dialog.nameFilters().join('|');
    mode = dialog.fileMode();
    preset = fileName;
    return answer;
  };
  f.Show();
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  QCOMPARE(title, QStringLiteral("Find executable"));
  QCOMPARE(filter, QStringLiteral("Executable (rdx64run)"));
  QCOMPARE(preset, Q(f.programs.path() + "/rdx64run"));
  QCOMPARE(mode, QFileDialog::ExistingFile);
  // The chosen program is quoted and followed by the three quoted placeholders. Only the edit
  // field changes; the stored command text keeps its old value until a save.
  QCOMPARE(form.EditExec->text(), QStringLiteral("\"/opt/corvanta/rdx64run\" \"%1\" \"%2\" \"%3\""));
  QVERIFY(form.BitBtnOk->isEnabled());
  QCOMPARE(Q(form.PortCommandText), QStringLiteral("old"));  // taken over only when saving

  QTest::mouseClick(form.BitBtnRefr, Qt::LeftButton);
  answer.reset();
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  // A cancel after a refresh leaves the stored text and save disabled.
  QCOMPARE(form.EditExec->text(), QStringLiteral("old"));
  QVERIFY(!form.BitBtnOk->isEnabled());
}

void MainWindowTest::menusAndKeys() {
  FormFixture f;
  setup::TForm1& form = f.Create();
  const QList<QAction*> menus = form.menuBar()->actions();
  QCOMPARE(menus.size(), 3);
  const std::vector<std::pair<QMenu*, QStringList>> expected{
      {form.File1, {"Save1", "N4", "Openprintersfolder1", "N1", "Help1"}},
      {form.Tools1,
       {"Queryport1", "Addport1", "Removeport1", "N3", "Querymonitordirectory1", "Resetmonitordirectory1", "N5",
        "Keepfailedsends1", "Deliverpastfailures1", "N6", "Deliveries1"}},
      {form.Help2, {"Contents1", "N2", "About1"}}};
  QStringList captions;
  // Object names include the separators (N1 to N6), while captions skip separators and drop the &
  // mnemonic markers.
  for (const auto& [menu, names] : expected) {
    QStringList found;
    for (QAction* action : menu->actions()) {
      found << action->objectName();
      if (!action->isSeparator()) captions << action->text().remove('&');
    }
    QCOMPARE(found, names);
  }
  // The File menu item named Help1 carries the caption "Exit". It closes the window, as the end of
  // this test shows.
  QCOMPARE(captions, (QStringList{"Save", "Open printers folder", "Exit", "Query port", "Add port", "Remove port",
                                  "Query monitor directory", "Reset monitor directory", "Keep jobs whose send failed",
                                  "Deliver to the others when a copy or hand-off fails", "Deliveries...", "Contents",
                                  "About"}));
  QCOMPARE(form.File1->title().remove('&'), QStringLiteral("File"));
  QCOMPARE(form.Tools1->title().remove('&'), QStringLiteral("Tools"));
  QCOMPARE(form.Help2->title().remove('&'), QStringLiteral("Help"));
  QVERIFY(!form.Save1->icon().isNull());
  QVERIFY(!form.Openprintersfolder1->icon().isNull());
  for (const char* name : {"Form1", "Panel1", "Label1", "EditExec", "Button1", "Label2", "EditDir", "Panel2",
                           "BitBtnAdd", "BitBtnSub", "BitBtnOk", "BitBtnCan", "BitBtnRefr", "StringGrid1",
                           "ComboBox1", "OpenDialog1", "Timer1", "MainMenu1"}) {
    if (QString(name) == "Form1") {
      QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    } else if (QString(name) == "MainMenu1") {
      QCOMPARE(form.menuBar()->objectName(), QStringLiteral("MainMenu1"));
    } else {
      QVERIFY2(form.findChild<QObject*>(name) != nullptr, name);
    }
  }

  f.Show();
  // Enter saves only while the save button is enabled.
  QTest::keyClick(&form, Qt::Key_Return);
  QVERIFY(!form.BitBtnOk->isEnabled());
  QVERIFY(f.StoredSetting("PortCommand").has_value());
  f.StoreSetting("PortCommand", "changed elsewhere");
  // Save is now disabled, so Return leaves the value changed outside the form alone.
  QTest::keyClick(&form, Qt::Key_Return);
  QCOMPARE(Q(f.StoredSetting("PortCommand").value_or("")), QStringLiteral("changed elsewhere"));
  QTest::keyClick(&form, Qt::Key_Escape);
  QVERIFY(!form.isVisible());
  f.Show();
  form.Help1->trigger();
  QVERIFY(!form.isVisible());
}

void MainWindowTest::monitorDirectoryItems() {
  FormFixture f;
  setup::TForm1& form = f.Create();
  f.Show();
  // Querying before any reset reports the registry error. The reset then creates the monitor
  // folder under the fixture's root and shows it in EditDir.
  form.Querymonitordirectory1->trigger();
  form.Resetmonitordirectory1->trigger();
  const std::string directory = f.root.path() + "/var/lib/Corvanta/rdx64mon";
  QCOMPARE(form.EditDir->text(), Q(directory));
  QVERIFY(std::filesystem::is_directory(directory));
  form.Querymonitordirectory1->trigger();
  QCOMPARE(Texts(f.messages),
           (QStringList{"Failed to open registry, error 2", Q("Monitor Directory:\r\n" + directory)}));
  // Every message box here uses the warning flags and the window's title as its caption.
  for (const auto& message : f.messages.messages()) QCOMPARE(message.flags, setup::kWarningBoxFlags);
  QCOMPARE(Q(f.messages.messages()[0].caption), QStringLiteral("32/64bit Redirect Port monitor Setup"));
}

void MainWindowTest::printersFolderAndHelpOpenInTheBrowser() {
  FormFixture f;
  setup_test::TempFolder bin;
  const std::string log = bin / "xdg-open.log";
  setup_test::WriteRecordingProgram(bin / "xdg-open", log);
  setup::TForm1& form = f.Create();
  f.Show();
  {
    setup_test::ScopedEnv path("PATH", bin.path());
    form.Openprintersfolder1->trigger();
    QTRY_COMPARE(setup_test::ReadLines(log).size(), size_t(1));
    form.Contents1->trigger();
    QTRY_COMPARE(setup_test::ReadLines(log).size(), size_t(2));
  }
  const auto lines = setup_test::ReadLines(log);
  QCOMPARE(Q(lines[0]), QStringLiteral("xdg-open http://localhost:631/printers/"));
  QCOMPARE(Q(lines[1]), Q("xdg-open " + f.programs.path() + "/rdx64.htm"));
  QCOMPARE(Texts(f.messages), QStringList());

  // No browser: xdg-open fails with status 3; no xdg-open at all. Either way
  // the user learns where the page is.
  const std::string page = f.programs.path() + "/rdx64.htm";
  setup_test::WriteRecordingProgram(bin / "xdg-open", log, "echo 'xdg-open: no method available' >&2; exit 3");
  {
    setup_test::ScopedEnv path("PATH", bin.path());
    form.Contents1->trigger();
  }
  setup_test::TempFolder empty;
  setup_test::ScopedEnv path("PATH", empty.path());
  form.Openprintersfolder1->trigger();
  form.Contents1->trigger();
  // Messages arrive in trigger order: help with the failing program, then the printers page with
  // none, then help with none. Only the help page's messages say where the page is.
  QCOMPARE(Texts(f.messages),
           (QStringList{Q("No browser could show the help page (xdg-open ended with status 3). Open " + page +
                          " in a browser."),
                        "CreateProcess xdg-open http://localhost:631/printers/ error 2",
                        Q("No browser could show the help page (xdg-open error 2). Open " + page + " in a browser.")}));
}

void MainWindowTest::portItemsReachTheSpooler() {
  FormFixture f;
  f.spooler.AddPrinter("Invoices", "LPT1:");
  f.spooler.AddPrinter("Labels", "LPT2:,RPT1:");
  f.WriteTable("Invoices\t10.0.0.7\t20100\t60\r\n");
  setup::TForm1& form = f.Create();
  f.Show();
  // Querying before the add reports the port missing. The add then sets the tabled printer's port
  // to RPT1:.
  form.Queryport1->trigger();
  form.Addport1->trigger();
  form.Queryport1->trigger();
  QCOMPARE(Texts(f.messages), (QStringList{"Port [RPT1:] not found!", "Success", "Port [RPT1:] found!"}));
  QCOMPARE(Q(f.spooler.PortOf("Invoices")), QStringLiteral("RPT1:"));
  f.messages.clear();
  form.Removeport1->trigger();
  QCOMPARE(Texts(f.messages), QStringList());
  // Remove gives Invoices back LPT1: and drops RPT1: from Labels' port list "LPT2:,RPT1:", leaving
  // "LPT2:", although Labels is not in the table.
  QCOMPARE(Q(f.spooler.PortOf("Invoices")), QStringLiteral("LPT1:"));
  QCOMPARE(Q(f.spooler.PortOf("Labels")), QStringLiteral("LPT2:"));
  QCOMPARE(f.programs.runs(), (std::vector<std::string>{"setup", "unrdx64"}));
}

void MainWindowTest::startupChecks_data() {
  QTest::addColumn<bool>("queryWorks");
  QTest::addColumn<uint>("platformId");
  QTest::addColumn<uint>("major");
  QTest::addColumn<bool>("admin");
  QTest::addColumn<QStringList>("messages");
  QTest::addColumn<bool>("staysOpen");
  // In the rows, platform id 2 with major 5 or more passes the system check. Missing rights only
  // add a message and keep the window open, while a failed system check or failed query closes it.
  QTest::newRow("this system, administrator") << true << 2u << 10u << true << QStringList() << true;
  QTest::newRow("this system, no rights")
      << true << 2u << 10u << false << QStringList{"Needs administrator privileges to operate!"} << true;
  QTest::newRow("NT 5 passes") << true << 2u << 5u << true << QStringList() << true;
  QTest::newRow("NT 4 fails") << true << 2u << 4u << true << QStringList{"Operating system not supported!"} << false;
  QTest::newRow("not NT, no rights")
      << true << 1u << 10u << false
      << QStringList{"Operating system not supported!", "Needs administrator privileges to operate!"} << false;
  QTest::newRow("query fails") << false << 0u << 0u << true << QStringList{"GetVersionEx error 50"} << false;
}

void MainWindowTest::startupChecks() {
  QFETCH(bool, queryWorks);
  QFETCH(uint, platformId);
  QFETCH(uint, major);
  QFETCH(bool, admin);
  QFETCH(QStringList, messages);
  QFETCH(bool, staysOpen);
  FormFixture f;
  setup::TForm1& form = f.Create(admin);
  // Installed after Create and before show, so the checks run when the window is shown, with this
  // scripted answer.
  form.QueryOsVersion = [=](platform::OsVersionInfo& info) {
    if (!queryWorks) {
      // A failed query reports the last error set here, as "GetVersionEx error 50".
      platform::SetLastError(50);
      return false;
    }
    info.platformId = platformId;
    info.majorVersion = major;
    return true;
  };
  form.show();
  QCOMPARE(Texts(f.messages), messages);
  if (staysOpen) {
    // Waits briefly, so that a close queued by the checks would have run before visibility is
    // checked.
    QTest::qWait(50);
    QVERIFY(form.isVisible());
    QCOMPARE(form.OsPlatformId, platformId);
    QCOMPARE(form.OsMajorVersion, major);
  } else {
    QTRY_VERIFY(!form.isVisible());
    // When the window closes, the recorded platform id and major version stay 0.
    QCOMPARE(form.OsPlatformId, 0u);
    QCOMPARE(form.OsMajorVersion, 0u);
  }
}

int main(int argc, char** argv) {
  MainWindowTest tests;
  return setup_test::RunGuiTests(argc, argv, tests);
}

#include "main_window_test.moc"
