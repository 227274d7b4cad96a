#pragma once
// The floating editor over the grid: a combo box that announces when its
// list is about to open (and may be told to keep it closed) and when it
// loses the focus to something other than its own list.
#include <QComboBox>

namespace setup {

class CellEditor : public QComboBox {
  Q_OBJECT

 public:
  explicit CellEditor(QWidget* parent = nullptr);

  void showPopup() override;

  // True while the drop-down list is open.
  bool ListOpen() const;
  // Enter in the open list: the highlighted item becomes the choice (as a
  // click on it would) and the list closes.
  void CommitHighlighted();

 signals:
  // Before the list opens; a handler that shows something else instead sets
  // `open` to false.
  void DropDown(bool& open);
  void Exited();
  // Tab, Shift+Tab, or Left or Right past the end of the text (any time for
  // a list without typing): the user moves on to another cell.
  void StepOut(int key);

 protected:
  bool event(QEvent* event) override;
  // The typing field of an editable editor takes keys of its own; it is
  // watched like the list.
  void childEvent(QChildEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Keeps Enter and Esc inside the open list: they act on the list only and
  // never reach the window's shortcuts (save, close).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool LeavesCell(const QKeyEvent& key) const;
};

}  // namespace setup
