// A running exam on the main window, for tests of what a running exam refuses: an untimed,
// offline exam that is shown and begun as playback control and the start button do.
#pragma once

#include <QApplication>
#include <QJsonObject>
#include <memory>

#include "courses/WContent.h"
#include "player/WMain.h"
#include "ui/WDialog.h"
#include "ui/Win.h"
#include "views/BLoad.h"
#include "views/MExam.h"

// An exam that nobody passes (mark 100, no questions), not online, without a retake wait.
inline std::unique_ptr<WExam> IdleExam() {
  const QJsonObject entry{{"_id", "5e5e5e5e5e5e5e5e5e5e5e5e"},
                          {"type", "exm"},
                          {"name", "Exam"},
                          {"stat", 1},
                          {"exam", QJsonObject{{"mark", 100}}}};
  return std::make_unique<WExam>(1, entry, nullptr, nullptr);
}

// Shows exam as the window's exam and begins it.
inline void RunExam(Win* win, WExam* exam) {
  win->exam = exam;
  win->view->exam->Show(exam);
  emit win->view->exam->start->Clicked();
}

// Ends the running exam and closes the "Exam Active." dialogs it caused.
inline void EndExam(Win* win) {
  if (win->view->exam->Running(win->exam)) emit win->view->exam->end->Clicked();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<WDialog*>(w)) delete w;
}
