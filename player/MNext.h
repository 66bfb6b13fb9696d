// The up-next notice over the player view: when a media item ends it names the next item
// of the course and counts down five seconds, then asks for it (Due); Cancel closes it and
// leaves the ended item as it is. It follows its parent's size. Main thread.
#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;
class QTimer;

class MNext : public QFrame {
  Q_OBJECT

 public:
  explicit MNext(QWidget* parent);

  // Names the next item ("4. Name") and starts the count from Seconds. When the keyboard
  // is in the player view, Cancel takes it until the notice closes.
  void Show(const QString& name);
  // Closes it without asking for anything; the keyboard goes back where it was.
  void Cancel();
  // The notice as read aloud: "Up next: 4. Name. Starts in 5 s."
  QString Spoken() const;

  static constexpr int Seconds = 5;
  QLabel* name;
  QLabel* count;  // "Starts in n s"
  QPushButton* cancel;
  QTimer* timer;           // one tick a second
  int left = 0;            // seconds until Due
  QPointer<QWidget> back;  // where the keyboard was before Cancel took it

 signals:
  void Due();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Tick();

  QString spoken;  // the next item's name as given
  void Place();
};
