/*
 * Switches the side panel between its panes by hiding the others and showing one. The course list
 * and the activation pane exist from construction, because the window calls Home before Init; the
 * other three stay null until Init, so the navigation tests them first. Back buttons and Leave end
 * in Home, which calls Fill each time. Opening and Return carry the focus across such a trip
 * through opener.
 */
#include "ui/WSide.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/Configs.h"
#include "core/Session.h"
#include "courses/SCourse.h"
#include "courses/SCourses.h"
#include "downloads/SDownloads.h"
#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/SActivate.h"
#include "ui/SSettings.h"
#include "ui/WSPane.h"
#include "ui/Win.h"

namespace {

// Win.cpp repeats this number as SideWidth and applies it whenever the layout turns wide, so
// change both together.
constexpr int Width = 350;  // pixels; the panel's fixed width beside the player view

}  // namespace

WSide::WSide(Win* w) : QFrame(w), win(w) {
  setObjectName(QStringLiteral("side"));
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  setFixedWidth(Width);
  setMinimumHeight(0);
  // Without a configuration the panel runs right to left; the window itself is fixed left to
  // right.
  setLayoutDirection(CONFS && CONFS->ltr ? Qt::LeftToRight : Qt::RightToLeft);
  layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  courses = new SCourses(win, this);
  coursesAdd = courses->add;
  coursesDownload = courses->download;
  coursesSetting = courses->setting;
  layout->addWidget(courses);
  connect(courses->download, &QPushButton::clicked, this, &WSide::Download);
  connect(courses->setting, &QPushButton::clicked, this, &WSide::Setting);
  connect(courses->add, &QPushButton::clicked, this, &WSide::Add);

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
  if (!courses->Fill()) {
    // An empty library (or one that cannot be read) leads to adding courses.
    activate->Open(false);
    return;
  }
  courses->show();
  QApplication::processEvents();
  courses->setEnabled(true);
  if (Access::Keyboard()) courses->Enter();  // now that its rows can take the focus
  // Comes after Enter, so a remembered head button wins the focus over the list's own target.
  Return();
}

// Call it before hiding a pane, since hiding the focused widget moves the focus. Focus outside the
// panel is stored as null.
void WSide::Opening() {
  QWidget* f = window()->focusWidget();
  opener = f && isAncestorOf(f) ? f : nullptr;
}

// A control deleted meanwhile reads as null, and one still hidden is skipped. The record is
// dropped either way, so it serves one return.
void WSide::Return() {
  if (opener && opener->isVisible() && Access::Keyboard()) opener->setFocus(Qt::OtherFocusReason);
  opener = nullptr;
}

void WSide::Add() {
  Opening();
  for (WPane* p : {static_cast<WPane*>(course), static_cast<WPane*>(settings),
                   static_cast<WPane*>(downloads), static_cast<WPane*>(courses)})
    if (p) p->hide();
  activate->Open(true);
}

void WSide::Init() {
  downloads = new SDownloads(this);
  layout->addWidget(downloads);
  // Needs downloads built first, as its pointer is passed on.
  settings = new SSettings(downloads, this);  // sets the download window
  layout->addWidget(settings);
  course = new SCourse(this);
  layout->addWidget(course);

  connect(downloads->back, &QPushButton::clicked, this, &WSide::Home);
  connect(settings->back, &QPushButton::clicked, this, &WSide::Home);
  connect(course->back, &QPushButton::clicked, this, &WSide::Leave);
}

void WSide::Download() {
  Opening();
  win->HideAll();
  courses->hide();
  activate->hide();
  if (settings) settings->hide();
  if (downloads) downloads->show();
}

void WSide::Setting() {
  Opening();
  win->HideAll();
  courses->hide();
  activate->hide();
  if (downloads) downloads->hide();
  if (settings) settings->show();
}

// Playback stops and the last media is forgotten before the session leaves the course; Named
// follows, so that it sees the session without one.
void WSide::Leave() {
  if (!win->session->courseOpen()) return;
  if (win->ExamActive()) return;
  win->Stop(true, false);
  win->Forget();
  win->session->Leave();
  win->Named();
  QApplication::processEvents();
  win->HideAll();
  // Leaves the panel hidden when upgradeRequired is set.
  win->SideShow(true);
  Home();
}
