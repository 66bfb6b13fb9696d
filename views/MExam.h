// The exam view of the player view: one scrolling page per exam with its head, the
// questions with shuffled options, start and end buttons, a countdown, the result and the
// wait before a retake. It scores locally, keeps the retake time in the library, uploads
// results, asks the server before an online exam starts and records passes in the user
// data. Main thread; the exam check answer arrives there too.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <functional>

#include "views/ExamRules.h"

class BLoad;
class QButtonGroup;
class QLabel;
class QTimer;
class WContent;
class WExam;

// One question of the page: its identifier and its exclusive group of option buttons (the
// button id is the option's index in "opts").
class WQuestion : public QWidget {
  Q_OBJECT

 public:
  WQuestion(const QByteArray& id, QWidget* parent);

  QByteArray id;
  QButtonGroup* group;
};

class MExam : public QScrollArea {
  Q_OBJECT

 public:
  explicit MExam(QWidget* parent = nullptr);

  // Builds and shows the page of exam; for the exam already built only clears the answers.
  void Show(WExam* exam);
  // True while an exam runs on this view and item is that exam.
  bool Running(const WContent* item) const;

  QDir data;  // the open course's "data" folder; question images are read from it
  // The 32-bit random values of the option shuffle (the process-wide generator).
  std::function<quint32()> random;

  QPointer<WExam> exam;  // the exam built; null once its course was rebuilt
  QList<WQuestion*> questions;
  QLabel* timer;  // the countdown, "hh:mm:ss"; read out on demand, never every second

  // The countdown as it is read out: "Time left: 12 minutes 30 seconds".
  QString TimeLeft() const;

  // The parts of the current page (owned by it).
  QWidget* page = nullptr;
  QWidget* box = nullptr;  // the questions, hidden until the exam begins
  BLoad* end = nullptr;
  BLoad* start = nullptr;
  QLabel* offline = nullptr;   // the check got no answer
  QLabel* timeover = nullptr;  // the duration was reached
  QLabel* result = nullptr;
  QLabel* retake = nullptr;
  QTimer* examTimer = nullptr;
  QTimer* retakeTimer = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // T reads the time left out while a timed exam runs.
  void keyPressEvent(QKeyEvent* event) override;
  // The arrows on an option move through its question's options in the order read.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  QWidget* Head();
  WQuestion* Question(const ExamRules::Question& q, int number);
  void Clear();
  void Retake();
  void StartClicked();
  void Begin();
  void End();
  void Countdown(qint64 seconds);
  void Passed();
  // Whether the keyboard focus is on the page (or the countdown), so that it follows
  // the page's changes.
  bool KeyboardHere() const;
  // Server rich text that loads no local file but the course's own images.
  QString Safe(const QString& html) const;

  // What the page was built from, copied so a running page never reads a deleted item.
  QByteArray id;
  QString idText;  // "_id" exactly as the course gives it
  bool passed = false, preq = false, online = false;
  int mark = 0, minutes = 0, wait = 0;
  bool running = false;
  qint64 left = 0;   // seconds of the exam countdown still to show
  qint64 shown = 0;  // seconds the countdown shows now
  int ticket = 0;    // changes whenever the page is shown or left; a check answer for an
                     // earlier one starts nothing
};
