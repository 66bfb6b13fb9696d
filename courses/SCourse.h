// The course pane: the open course as a column of segments holding numbered items, each
// bound to the prerequisite exam before it. A search pane built once by the side panel and
// refilled by Course every time a course opens. What the course holds is kept in a model;
// widgets are made for the segments and the items above them (the first screen at once,
// the rest in batches from the event loop), and for a segment's items when it is first
// expanded, or when marking, playback or the media keys ask for an item. Main thread.
#pragma once

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include "courses/CourseModel.h"
#include "courses/SegmentSource.h"
#include "ui/WSPane.h"

class Batches;
class QLabel;
class WContent;
class WMedia;
class WSearch;
class WSegment;

class SCourse : public WSPane, public SegmentSource {
  Q_OBJECT

 public:
  explicit SCourse(QWidget* parent = nullptr);

  // Replaces the content with the tree of the course data: dir is the course folder,
  // info the course info, user the licence's user data ("confs" bit 0 shows hidden
  // entries, "exams" the passed exams). Shows the pane.
  void Course(const QDir& dir, const QJsonObject& info, const QJsonArray& data,
              const QJsonObject& user);
  // Searches the segments and the items above the first segment, in order; widgets made
  // later follow the query.
  void Search(const QString& query) override;

  // The widget of a place of the model, made now if it was not, with its segment and the
  // prerequisite exams it refers to; null for a place out of range.
  WSearch* Widget(int place);
  // The item of a place, made if need be; null for a segment or a place out of range.
  WContent* Item(int place);
  // Makes the items of the segment that are not made yet.
  void Fill(WSegment* segment) override;
  // Whether an item of the segment that is not made yet matches the query.
  bool Unmade(const WSegment* segment, const QString& query) const override;
  // The media item after (step 1) or before (step -1) an item of this course in the
  // course's order, made if need be; items that ignore clicks are passed over. Null when
  // there is none, while the pane ignores clicks, or for an item of another course.
  WMedia* Neighbour(const WContent* item, int step);
  // The place of a widget of this course, or -1.
  int Place(const WSearch* widget) const;

  // Progress. The item after (step 1) or before (step -1) an item of this course, of any
  // kind, made if need be; null when there is none or the pane ignores clicks.
  WContent* Step(const WContent* item, int step);
  // The place of the item with this id, or -1.
  int Find(const QByteArray& id) const;
  // A place's progress changed in the model: its widget (if made) and the head follow.
  void Progressed(int place);
  // Every place's progress was read again: the items made and the head follow.
  void Progressed();
  // Shows an item: its segment expanded, the item scrolled into view.
  void Reveal(WContent* item);
  QLabel* percent;  // in the head: the part of the items done

  // Whether an entry of the course data gets a place (CourseModel::Shown).
  static bool Shown(const QJsonObject& entry, bool all) { return CourseModel::Shown(entry, all); }

  CourseModel model;

  // The current item when it is shown, else the first row.
  QWidget* Target() override;

 private:
  WSearch* Make(int place);
  void Percent();

  QVector<WSearch*> widgets;  // by place; null until made; owned by the content widget
  QVector<int> top;           // the places of the content widget's own rows, in order
  Batches* batches;
  QDir dir;         // the course folder
  QString dataDir;  // its "data" folder
  QString query;    // the last search of this course; widgets made later follow it
  bool searched = false;
};
