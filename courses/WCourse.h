// A row of the course list: the course's name and description. A left click opens the
// course; a right click or a long press opens its menu (support and download pages,
// storage folder, deleting its files or the course). Main thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include "courses/Progress.h"
#include "ui/Access.h"

class QLabel;
class CourseHost;
class WProgress;

class WCourse : public QWidget, public AItem {
  Q_OBJECT

 public:
  // info: the course info (name, desc); path: the course folder; access: the licence's
  // 16-byte access segment.
  WCourse(CourseHost* win, const QByteArray& lid, const QByteArray& cid, const QString& path,
          const QByteArray& access, const QJsonObject& info, QWidget* parent);

  // The row menu at a screen position; "Reset Progress" last while the row shows progress.
  void Menu(const QPoint& globalPos);
  // Shows "n of m done" with a bar and "Continue: 4. Name, 0:41" (when the summary names
  // an item); nothing for a course without a summary.
  void ShowProgress(const Progress::Summary& summary);
  // Opens the course and starts the item to continue with; opens it when there is none.
  void Continue();
  void ResetProgress();  // asks, then forgets the course's progress
  void RemoveProgress();

  // Menu actions.
  void SupportPage();
  void DownloadPage();
  void ShowLocation();
  void ChangeLocation();
  void DeleteFiles();   // asks, then removes the course's own files
  void DeleteCourse();  // asks, then removes the course from the library
  // Without asking: what the dialogs' buttons run.
  void RemoveFiles();
  void RemoveCourse();

  CourseHost* win;
  QLabel* nameLabel;
  QString name;  // as the course info gives it
  QString searchName;
  QString searchDesc;
  QString path;
  QByteArray lid, cid;
  QByteArray access;
  QLabel* doneLabel = nullptr;  // "n of m done"
  WProgress* bar = nullptr;
  QLabel* continueLabel = nullptr;
  QByteArray last;  // the item Continue starts
  QString desc;     // the course info's description, rich text

  // A list item named after the course; its description and progress are its description.
  QAccessible::Role AccessRole() const override { return QAccessible::ListItem; }
  QString AccessText(QAccessible::Text t) const override;
  QAccessible::State AccessState() const override;
  QStringList AccessActions() const override;
  void AccessDo(const QString& action) override;

 protected:
  bool event(QEvent* event) override;
};
