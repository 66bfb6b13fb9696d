// What the learner has done, kept in the library beside the stored positions (table metas):
// per media item the union of the stretches played, in the 5-second units of the viewing
// record, and whether it was played to its end or marked done; per text item whether it
// was shown long enough; per course a summary for the course list (items done, items in
// all, the last item played and where it stopped). Exams count as done once passed (the
// licence's user data). Main thread; every statement on the default connection.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

class CourseModel;

class Progress {
 public:
  // Stretches [start, end) in units of 5 seconds: sorted, neither overlapping nor touching.
  using Spans = QVector<QPair<int, int>>;

  static constexpr int ItemKey = 1;        // metas key of an item's progress: num flags, buf spans
  static constexpr int CourseKey = 2;      // metas key of a course's summary; id: lid + cid
  static constexpr int Done = 1;           // num flag: played to its end, read, or marked done
  static constexpr double DonePart = 0.9;  // watched part from which a media item is done
  static constexpr int UnitSeconds = 5;

  // The union of spans and the viewing record's intervals (start, end in units); empty
  // and reversed intervals add nothing.
  static Spans Union(Spans spans, const QList<QPair<int, int>>& intervals);
  // buf: each span as two big-endian 16-bit numbers. Decode drops what is not a span.
  static QByteArray Encode(const Spans& spans);
  static Spans Decode(const QByteArray& buf);
  // Units of a duration in seconds (a started unit counts), and the units of spans that lie
  // within the first `units`.
  static int Units(int seconds);
  static int Covered(const Spans& spans, int units);
  // The part of a media item of `seconds` that spans cover, 0 to 1 (0 without a duration).
  static double Part(const Spans& spans, int seconds);

  // An item's stored progress.
  struct Item {
    int flags = 0;
    Spans spans;
  };
  // The progress of the given items, read with one statement; items without any are absent.
  static QHash<QByteArray, Item> Read(const QVector<QByteArray>& ids);
  // Adds a playback's intervals to an item's spans; ended sets Done. False on a library error.
  static bool Add(const QByteArray& id, const QList<QPair<int, int>>& intervals, bool ended);
  // Done: sets the flag and keeps the spans; not done: forgets the item's progress.
  static bool SetDone(const QByteArray& id, bool done);

  // Reads the stored progress into the model's places (one statement) and counts it.
  static void Load(CourseModel& model);
  // Whether a place counts as done, and its watched part (media items), from the model.
  static void Apply(CourseModel& model, int place, const Item& item);

  // A course's summary, as the course list shows it.
  struct Summary {
    int done = 0, of = 0;  // items done, items in all
    QByteArray last;       // the item to continue with, or empty
    int number = 0;        // its number and name in the course
    QString name;
    int at = 0;  // seconds: where it stopped
    bool Valid() const { return of > 0; }
  };
  static QByteArray CourseId(const QByteArray& lid, const QByteArray& cid) { return lid + cid; }
  // Every stored summary by CourseId, read with one statement.
  static QHash<QByteArray, Summary> Summaries();
  static Summary Of(const QByteArray& lid, const QByteArray& cid);
  static bool Store(const QByteArray& lid, const QByteArray& cid, const Summary& summary);
  // Counts the model's places into a summary, keeping what else it holds.
  static void Count(const CourseModel& model, Summary* summary);
  // Forgets the progress of a course: its items' (as the course data names them) and its
  // summary. Stored positions stay.
  static void Forget(const QByteArray& lid, const QByteArray& cid, const QJsonArray& data);
};
