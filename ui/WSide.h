// The side panel beside the player view: holds the course list, the open course, the
// download list and the settings, one pane at a time, and moves between them. Main thread.
#pragma once

#include <QFrame>
#include <QPointer>

#include "courses/SCourse.h"
#include "courses/SCourses.h"

class QVBoxLayout;
class SActivate;
class SDownloads;
class SSettings;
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
  // Panes, each built once.
  SCourses* courses = nullptr;
  SCourse* course = nullptr;
  SSettings* settings = nullptr;
  SDownloads* downloads = nullptr;
  QWidget* coursesDownload = nullptr;  // course list head button "download"
  QWidget* coursesSetting = nullptr;   // course list head button "setting"
  QWidget* coursesAdd = nullptr;       // course list head button "add"
  SActivate* activate = nullptr;       // how courses enter the library; built with the panel
  QWidget* activateSetting = nullptr;  // activation pane head button "setting"

 private:
  // The focused control of the side panel that opened another pane (a head button): the
  // focus returns to it when the course list shows again.
  void Opening();
  void Return();
  QPointer<QWidget> opener;
};
