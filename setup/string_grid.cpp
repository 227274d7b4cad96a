/*
 * Wraps a table widget so callers address it by (column, row), where row 0 and column 0 stand for
 * the horizontal and vertical headers and every other index is shifted down by one before it
 * reaches Qt. The view never edits a cell itself. Clicks, cell changes, typed keys and F4/Alt+Down
 * are turned into signals, and the owner places its own editor using CellRect. Tab moves from cell
 * to cell through StepCell before focus leaves the grid, and SetCurrentCellQuietly moves the
 * cursor without firing CellChosen.
 */
#include "setup/string_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace setup {

// NoEditTriggers keeps Qt's built-in editor closed, since all editing goes through the signals.
// Fixed 20-pixel rows and header height give every cell the same height for an editor placed over
// it.
StringGrid::StringGrid(QWidget* parent) : QTableWidget(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setShowGrid(true);
  setWordWrap(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setDefaultSectionSize(120);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setFixedHeight(20);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(20);
  verticalHeader()->setDefaultSectionSize(20);
  verticalHeader()->setHighlightSections(false);
  verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Converts Qt's 0-based (row, column) to the grid's 1-based (column, row), so Qt cell (0,0) is
  // reported as (1,1). A change to no current cell (-1) is not announced.
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    if (row >= 0 && column >= 0) emit CellChosen(column + 1, row + 1);
  });
  // A click on the cell that is already current still asks for its editor.
  connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (row == currentRow() && column == currentColumn()) emit CellChosen(column + 1, row + 1);
  });
}

// The count includes the fixed row, so SetRowCount(5) gives four data rows; a count of 1 or less
// gives none.
void StringGrid::SetRowCount(int rows) { setRowCount(rows > 1 ? rows - 1 : 0); }

void StringGrid::SetColCount(int columns) { setColumnCount(columns > 1 ? columns - 1 : 0); }

// Column 0 is the vertical header, whose width is fixed directly instead of being set as a column
// section.
void StringGrid::SetColWidth(int column, int width) {
  if (column == 0) {
    verticalHeader()->setFixedWidth(width);
  } else {
    setColumnWidth(column - 1, width);
  }
}

int StringGrid::ColWidth(int column) const {
  return column == 0 ? verticalHeader()->width() : columnWidth(column - 1);
}

// The corner (0,0), negative indices and cells never set all yield an empty string.
QString StringGrid::Cell(int column, int row) const {
  const QTableWidgetItem* cell = nullptr;
  if (row == 0 && column > 0) {
    cell = horizontalHeaderItem(column - 1);
  } else if (column == 0 && row > 0) {
    cell = verticalHeaderItem(row - 1);
  } else if (row > 0 && column > 0) {
    cell = item(row - 1, column - 1);
  }
  return cell != nullptr ? cell->text() : QString();
}

// Out-of-range indices are ignored rather than growing the table. Header items are replaced each
// time, while a data cell reuses its existing item so its other properties stay.
void StringGrid::SetCell(int column, int row, const QString& text) {
  if (row == 0 && column > 0) {
    if (column > columnCount()) return;
    setHorizontalHeaderItem(column - 1, new QTableWidgetItem(text));
  } else if (column == 0 && row > 0) {
    if (row > rowCount()) return;
    setVerticalHeaderItem(row - 1, new QTableWidgetItem(text));
  } else if (row > 0 && column > 0) {
    if (row > rowCount() || column > columnCount()) return;
    if (QTableWidgetItem* cell = item(row - 1, column - 1)) {
      cell->setText(text);
    } else {
      setItem(row - 1, column - 1, new QTableWidgetItem(text));
    }
  }
}

// visualRect is in viewport coordinates, and the viewport sits right of and below the headers.
// With a 40-wide row header and a 20-high heading, a cell at viewport (0,0) comes back at (40,20).
QRect StringGrid::CellRect(int column, int row) const {
  if (row < 1 || column < 1 || row > rowCount() || column > columnCount()) return QRect();
  const QRect inViewport = visualRect(model()->index(row - 1, column - 1));
  const QRect visible = inViewport.intersected(viewport()->rect());
  if (!inViewport.isValid() || visible.isEmpty()) return QRect();
  return visible.translated(viewport()->geometry().topLeft());
}

// Only the first range is read; ContiguousSelection allows at most one.
int StringGrid::SelectionTop() const {
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  if (!ranges.isEmpty()) return ranges.first().topRow() + 1;
  return currentRow() >= 0 ? currentRow() + 1 : 1;
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
  const bool f4 = event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier;
  // The keypad flag is masked out, so Alt with the keypad's Down arrow also opens the list.
  const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
  if (f4 || altDown) {
    event->accept();
    emit ListRequested();
    return;
  }
  // What the user types goes into the current cell, as in any desktop grid;
  // the view's own handling would jump to a row whose text starts with it.
  const bool commandKey = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
  if (!commandKey && !event->text().isEmpty() && event->text().at(0).isPrint()) {
    event->accept();
    emit TextTyped(*event);
    return;
  }
  QTableWidget::keyPressEvent(event);
}

// Works in Qt's 0-based indices. Stepping forward across rows from the last column of row 2 lands
// on column 0 of row 3; from the last cell of the last row it returns false.
bool StringGrid::StepCell(bool forward, bool acrossRows) {
  int column = currentColumn();
  int row = currentRow();
  if (column < 0 || row < 0) return false;
  column += forward ? 1 : -1;
  if (column >= columnCount() || column < 0) {
    if (!acrossRows) return false;
    row += forward ? 1 : -1;
    column = forward ? 0 : columnCount() - 1;
  }
  if (row < 0 || row >= rowCount()) return false;
  setCurrentCell(row, column);
  return true;
}

// Cells are stepped only while the grid itself holds focus. At either end, QWidget's version is
// called instead of the view's own Tab handling, so focus actually leaves the grid.
bool StringGrid::focusNextPrevChild(bool next) {
  if (hasFocus() && StepCell(next, true)) return true;
  return QWidget::focusNextPrevChild(next);
}

// Takes the grid's 1-based (column, row). The blocker silences every signal of the grid during the
// move, so the owner's own moves never emit CellChosen.
void StringGrid::SetCurrentCellQuietly(int column, int row) {
  const QSignalBlocker blocker(this);
  setCurrentCell(row - 1, column - 1);
}

}  // namespace setup
