// The up-next notice over the player view: when a media item ends it names the next item
// of the course and counts down five seconds, then asks for it (Due); Cancel closes it and
// leaves the ended item as it is. It follows its parent's size. Main thread.
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QTimer;

class MNext : public QFrame {
  Q_OBJECT

 public:
  explicit MNext(QWidget* parent);

  // Names the next item ("4. Name") and starts the count from Seconds.
  void Show(const QString& name);
  // Closes it without asking for anything.
  void Cancel();

  static constexpr int Seconds = 5;
  QLabel* name;
  QLabel* count;  // "Starts in n s"
  QPushButton* cancel;
  QTimer* timer;  // one tick a second
  int left = 0;   // seconds until Due

 signals:
  void Due();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Tick();
  void Place();
};
