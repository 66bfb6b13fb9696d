// The course pane: the open course as a column of segments holding numbered items, each
// bound to the prerequisite exam before it. A search pane built once by the side panel and
// refilled by Course every time a course opens. Main thread.
#pragma once

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include "ui/WSPane.h"

class SCourse : public WSPane {
  Q_OBJECT

 public:
  explicit SCourse(QWidget* parent = nullptr);

  // Replaces the content with the tree of the course data: dir is the course folder,
  // info the course info, user the licence's user data ("confs" bit 0 shows hidden
  // entries, "exams" the passed exams). Shows the pane.
  void Course(const QDir& dir, const QJsonObject& info, const QJsonArray& data,
              const QJsonObject& user);
  // Searches the segments and the items above the first segment, in order.
  void Search(const QString& query) override;

  // Whether an entry of the course data gets a place (and a number): "stat" not 0 unless
  // all is set; a media entry needs a "cdn" and a 12-byte "_id".
  static bool Shown(const QJsonObject& entry, bool all);
};
