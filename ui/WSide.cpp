#include "ui/WSide.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "app/Configs.h"
#include "downloads/SDownloads.h"
#include "ui/BButton.h"
#include "ui/SActivate.h"
#include "ui/SSettings.h"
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
  auto* add = new BButton(QStringLiteral("add"), tr("Add Course"), 18, 30, 0, 0, courses->head);
  courses->row->addWidget(add);
  coursesAdd = add;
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
  connect(add, &QPushButton::clicked, this, &WSide::Add);

  activate = new SActivate(win, this);
  layout->addWidget(activate);
  connect(activate->back, &QPushButton::clicked, this, &WSide::Home);
  // With an empty library the activation pane is all there is: the settings (language,
  // reset) stay in reach from it.
  auto* activateSettings =
      new BButton(QStringLiteral("setting"), tr("Settings"), 18, 30, 0, 0, activate->head);
  activate->row->addWidget(activateSettings);
  activateSetting = activateSettings;
  connect(activateSettings, &QPushButton::clicked, this, &WSide::Setting);
}

void WSide::Home() {
  for (WPane* p : {static_cast<WPane*>(course), static_cast<WPane*>(settings),
                   static_cast<WPane*>(downloads), static_cast<WPane*>(activate)})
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
  courses->scroll->setWidget(courses->content);

  // Stand-in rows until the course list builds its own: each course with its licence.
  QSqlQuery q;
  q.setForwardOnly(true);
  q.exec(
      QStringLiteral("SELECT courses.info FROM courses JOIN licenses ON courses.lid = "
                     "licenses.lid ORDER BY courses.last DESC"));
  int rows = 0;
  if (!win->DbError(q.lastError())) {
    while (q.next()) {
      const QJsonObject info = QJsonDocument::fromJson(q.value(0).toByteArray()).object();
      const QString name = info.value(QStringLiteral("name")).toString();
      const QChar mark(CONFS && CONFS->ltr ? 0x200E : 0x200F);  // the interface's direction
      auto* label = new QLabel(mark + name, courses->content);
      label->setObjectName(QStringLiteral("name"));
      label->setProperty("search", name.toLower());
      box->addWidget(label);
      ++rows;
    }
  }
  if (!rows) {
    // An empty library (or one that cannot be read) leads to adding courses.
    activate->Open(false);
    return;
  }
  box->addStretch();
  courses->show();
  QApplication::processEvents();
  courses->setEnabled(true);
}

void WSide::Add() {
  for (WPane* p : {static_cast<WPane*>(course), static_cast<WPane*>(settings),
                   static_cast<WPane*>(downloads), static_cast<WPane*>(courses)})
    if (p) p->hide();
  activate->Open(true);
}

void WSide::Init() {
  downloads = new SDownloads(this);
  layout->addWidget(downloads);
  settings = new SSettings(downloads, this);  // sets the download window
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
  activate->hide();
  if (settings) settings->hide();
  if (downloads) downloads->show();
}

void WSide::Setting() {
  win->HideAll();
  courses->hide();
  activate->hide();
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
