// Frameless application-modal message dialog: a title, a body and a row of buttons bound
// to actions. Created per message on the main thread; a button click deletes it later.
#pragma once

#include <QDialog>
#include <QPoint>
#include <functional>

class QFrame;
class QLabel;
class QSqlError;

class WDialog : public QDialog {
  Q_OBJECT

 public:
  explicit WDialog(QWidget* parent = nullptr);

  // Appends a button; a click schedules deletion, closes the dialog, then runs action.
  WDialog* Button(const QString& text, const std::function<void()>& action = {});
  // Replaces the body by a rich-text label; open shows the dialog without blocking.
  WDialog* Message(const QString& text, bool open = false);

  // The library error dialog behind Win::DbError: false when error has no type, else
  // opens (without blocking) the "Reset APP" dialog over parent and returns true. A write
  // that failed for a full disk or a read-only library opens the "DB Write." notice
  // instead (a Close button only; no second one while it is open).
  static bool DbError(QWidget* parent, const QSqlError& error);

  QLabel* title;    // "head"; hidden until a caller sets a text and shows it
  QWidget* body;    // placeholder, replaced by Message or by the caller
  QFrame* buttons;  // "btns"; horizontal box, spacing 1

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Centre();

  QPoint origin;  // pointer position relative to the dialog at the press, screen units
  bool dragging = false;
};
