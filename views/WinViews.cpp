// The main window's part of the exam and reading views: handing text items and exams to
// their views, and the rule that a running exam holds the player.
#include <QCoreApplication>

#include "core/Session.h"
#include "courses/WContent.h"
#include "player/WMain.h"
#include "ui/BButton.h"
#include "ui/WDialog.h"
#include "ui/Win.h"
#include "views/MExam.h"
#include "views/MText.h"

bool Win::ExamActive() {
  if (!exam || !view->exam || !view->exam->Running(exam)) return false;
  (new WDialog(this))
      ->Button(QCoreApplication::translate("WDialog", "Close"))
      ->Message(tr("Exam Active."), true);
  return true;
}

void Win::ShowReading(WContent* item) {
  view->HideAll();
  view->side->show();
  if (item->type == WContent::TEXT) {
    auto* t = static_cast<WText*>(item);
    view->text->data = QDir(session->dir().filePath(QStringLiteral("data")));
    t->text = view->text->Show(t->entry.value(QStringLiteral("name")).toString(), t->text);
  } else if (item->type == WContent::EXAM) {
    view->exam->Show(static_cast<WExam*>(item));
  }
  view->Controls(true);
}
