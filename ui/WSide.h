// The side panel beside the player view: holds the course list, the open course, the
// download list and the settings, one pane at a time, and moves between them. Main thread.
#pragma once

#include <QFrame>

#include "courses/SCourse.h"
#include "courses/SCourses.h"

class QVBoxLayout;
class SActivate;
class Win;
class WPane;

class WSide : public QFrame {
  Q_OBJECT

 public:
  explicit WSide(Win* win);

  // Rebuilds and shows the course list, hiding the other panes; with no course in the
  // library the activation pane takes its place.
  void Home();
  // Shows the activation pane from the course list (its back button returns to the list).
  void Add();
  // Builds the download list, settings and course panes and connects the navigation.
  void Init();
  // Shows the download list pane (the player view returns to its idle logo).
  void Download();
  // Shows the settings pane (the player view returns to its idle logo).
  void Setting();
  // The course pane's back button: leaves the open course unless an exam runs.
  void Leave();

  QVBoxLayout* layout;  // every pane; exactly one is visible at a time
  Win* win;
  // Panes, each built once. The download list and settings stand-ins carry the frame and
  // the navigation until those panes put their content into them.
  SCourses* courses = nullptr;
  SCourse* course = nullptr;
  WPane* settings = nullptr;
  WPane* downloads = nullptr;
  QWidget* coursesDownload = nullptr;  // course list head button "download"
  QWidget* coursesSetting = nullptr;   // course list head button "setting"
  QWidget* coursesAdd = nullptr;       // course list head button "add"
  SActivate* activate = nullptr;       // how courses enter the library; built with the panel
};
