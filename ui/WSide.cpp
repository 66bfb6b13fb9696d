#include "ui/WSide.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/Configs.h"
#include "ui/BButton.h"
#include "ui/WSPane.h"
#include "ui/Win.h"

namespace {

constexpr int Width = 350;  // pixels; the panel's fixed width beside the player view

// A searchable pane whose rows are the direct children of its content widget that carry
// a lower-case "search" property; used until the course list and course panes fill it.
class ListPane : public WSPane {
 public:
  using WSPane::WSPane;

 protected:
  void Search(const QString& query) override {
    for (QObject* o : content->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w || !w->property("search").isValid()) continue;
      w->setVisible(query.isEmpty() || w->property("search").toString().contains(query));
    }
  }
};

}  // namespace

WSide::WSide(Win* w) : QFrame(w), win(w) {
  setObjectName(QStringLiteral("side"));
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  setFixedWidth(Width);
  setMinimumHeight(0);
  setLayoutDirection(CONFS && CONFS->ltr ? Qt::LeftToRight : Qt::RightToLeft);
  layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  courses = new ListPane(this);
  courses->title->setText(tr("Courses List"));
  courses->back->hide();
  auto* download = new BButton(QStringLiteral("download"), tr("Scheduled Downloads"), 18, 30, 0, 0,
                               courses->head);
  auto* setting =
      new BButton(QStringLiteral("setting"), tr("Settings"), 18, 30, 0, 0, courses->head);
  courses->row->addWidget(download);
  courses->row->addWidget(setting);
  coursesDownload = download;
  coursesSetting = setting;
  layout->addWidget(courses);
  connect(download, &QPushButton::clicked, this, &WSide::Download);
  connect(setting, &QPushButton::clicked, this, &WSide::Setting);
}

void WSide::Home() {
  for (WPane* p : {static_cast<WPane*>(course), settings, downloads})
    if (p) p->hide();
  courses->hide();
  courses->CloseSearch();
  // The course list fills the new content from the library.
  QWidget* old = courses->scroll->takeWidget();
  if (old) old->deleteLater();
  courses->content = new QWidget;
  auto* box = new QVBoxLayout(courses->content);
  box->setContentsMargins(15, 15, 15, 15);
  box->setSpacing(15);
  box->addStretch();
  courses->scroll->setWidget(courses->content);
  courses->show();
  QApplication::processEvents();
  courses->setEnabled(true);
}

void WSide::Init() {
  downloads = new WPane(this);
  downloads->title->setText(tr("Download List"));
  layout->addWidget(downloads);
  settings = new WPane(this);
  settings->title->setText(tr("Settings"));
  layout->addWidget(settings);
  course = new ListPane(this);
  layout->addWidget(course);

  connect(downloads->back, &QPushButton::clicked, this, &WSide::Home);
  connect(settings->back, &QPushButton::clicked, this, &WSide::Home);
  connect(course->back, &QPushButton::clicked, this, &WSide::Leave);
}

void WSide::Download() {
  win->HideAll();
  courses->hide();
  if (downloads) downloads->show();
}

void WSide::Setting() {
  win->HideAll();
  courses->hide();
  if (downloads) downloads->hide();
  if (settings) settings->show();
}

void WSide::Leave() {
  if (!win->courseOpen) return;
  if (win->ExamActive()) return;
  win->Stop(true, false);
  win->courseOpen = false;
  QApplication::processEvents();
  win->HideAll();
  win->SideShow(true);
  Home();
}
