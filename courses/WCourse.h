// A row of the course list: the course's name and description. A left click opens the
// course; a right click or a long press opens its menu (support and download pages,
// storage folder, deleting its files or the course). Main thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>

class QLabel;
class Win;

class WCourse : public QWidget {
  Q_OBJECT

 public:
  // info: the course info (name, desc); path: the course folder; access: the licence's
  // 16-byte access segment.
  WCourse(Win* win, const QByteArray& lid, const QByteArray& cid, const QString& path,
          const QByteArray& access, const QJsonObject& info, QWidget* parent);

  // The row menu at a screen position.
  void Menu(const QPoint& globalPos);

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

  Win* win;
  QLabel* nameLabel;
  QString name;  // as the course info gives it
  QString searchName;
  QString searchDesc;
  QString path;
  QByteArray lid, cid;
  QByteArray access;

 protected:
  bool event(QEvent* event) override;
};
