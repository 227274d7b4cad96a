#include "setup/cell_editor.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace setup {

namespace {

bool IsListKey(const QKeyEvent& key) {
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape;
}

}  // namespace

CellEditor::CellEditor(QWidget* parent) : QComboBox(parent) { view()->installEventFilter(this); }

bool CellEditor::LeavesCell(const QKeyEvent& key) const {
  if (ListOpen()) return false;
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  if (key.key() == Qt::Key_Tab && modifiers == Qt::NoModifier) return true;
  if (key.key() == Qt::Key_Backtab) return true;
  if (modifiers != Qt::NoModifier || (key.key() != Qt::Key_Left && key.key() != Qt::Key_Right)) return false;
  const QLineEdit* field = lineEdit();
  if (field == nullptr) return true;
  if (field->hasSelectedText()) return false;
  return key.key() == Qt::Key_Right ? field->cursorPosition() == field->text().size() : field->cursorPosition() == 0;
}

bool CellEditor::event(QEvent* event) {
  // Before the widget's own Tab handling, which would move the focus out of the grid.
  if (event->type() == QEvent::KeyPress && LeavesCell(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    emit StepOut(static_cast<QKeyEvent*>(event)->key());
    return true;
  }
  return QComboBox::event(event);
}

void CellEditor::childEvent(QChildEvent* event) {
  QComboBox::childEvent(event);
  if (event->added() && qobject_cast<QLineEdit*>(event->child()) != nullptr) event->child()->installEventFilter(this);
}

bool CellEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress && LeavesCell(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    emit StepOut(static_cast<QKeyEvent*>(event)->key());
    return true;
  }
  if (watched == view() && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsListKey(*key)) {
      // The list's own handling answers the shortcut check without taking
      // the key, so the window's Enter or Esc would run as well; act here.
      if (event->type() == QEvent::ShortcutOverride && ListOpen()) {
        if (key->key() == Qt::Key_Escape) {
          hidePopup();
        } else {
          CommitHighlighted();
        }
      }
      event->accept();
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void CellEditor::showPopup() {
  bool open = true;
  emit DropDown(open);
  if (open) QComboBox::showPopup();
}

bool CellEditor::ListOpen() const { return view() != nullptr && view()->isVisible(); }

void CellEditor::CommitHighlighted() {
  const QModelIndex highlighted = view()->currentIndex();
  hidePopup();
  if (!highlighted.isValid()) return;
  setCurrentIndex(highlighted.row());
  emit activated(highlighted.row());
}

void CellEditor::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // Focus that moves into the editor's own open list has not left the editor
  // (some platforms report that move as a change of active window).
  if (event->reason() != Qt::PopupFocusReason && !ListOpen()) emit Exited();
}

}  // namespace setup
