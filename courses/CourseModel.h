// The open course as the course pane knows it, built once from the stored description: its
// places (segments and items) in display order with each item's number, segment and
// prerequisite exam, and the texts a search matches. The pane makes widgets only for the
// places it shows or is asked for; search, marking and the media keys ask this first.
// Main thread.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

class CourseModel {
 public:
  static constexpr int Segment = -1;  // kind of a segment; items have their ItemKind

  // A segment or an item of the pane.
  struct Place {
    QJsonObject entry;  // the course data entry
    int kind = Segment;
    int number = 0;       // items: the number shown before the name
    int segment = -1;     // items: the place of their segment, -1 above the first segment
    int exam = -1;        // items: the place of their prerequisite exam, -1 for none
    int end = 0;          // segments: the place after their last item
    bool passed = false;  // exams: the user data lists them as passed
    // Items: done (Progress), and the part of a media item watched, 0 to 1.
    bool done = false;
    double part = 0;
    // Items: "name" and "desc" in lower case; segments: unchanged.
    QString searchName, searchDesc;
  };

  // Whether an entry of the course data gets a place (and a number): "stat" not 0 unless
  // all is set; a media entry needs a "cdn" and a 12-byte "_id".
  static bool Shown(const QJsonObject& entry, bool all);

  // The duration shown beside an item of a kind, in seconds: a media entry's "time" is in
  // milliseconds, an exam's "exam" "time" and other items' "time" in minutes. 0: none.
  static int Seconds(const QJsonObject& entry, int kind);
  // A duration as "m:ss" or "h:mm:ss" without leading zeros; empty unless it lies between
  // no time and a day.
  static QString TimeText(int seconds);

  // Replaces the places by those of the course data; the user data's "confs" bit 0 shows
  // entries whose "stat" is 0, its "exams" lists the passed exams.
  void Build(const QJsonArray& data, const QJsonObject& user);
  // Whether a lower-case query finds the place: empty, or its name or description holds it.
  bool Matches(int place, const QString& query) const;
  // The media item after (step 1) or before (step -1) a place, or -1.
  int Media(int place, int step) const;

  QVector<Place> places;
};
