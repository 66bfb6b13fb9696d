// Course items as the course pane shows them: the searchable base, an item and its three
// kinds (video or audio, text or file, exam). Playback, the exam and text views and the
// download list read their fields. Main thread.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class QLabel;
class WExam;
class WSegment;

class WSearch : public QFrame {
  Q_OBJECT

 public:
  using QFrame::QFrame;
  // Shows or hides the widget for a lower-case query; whether an item is visible.
  virtual bool Search(const QString& query) = 0;

  QString searchName;
  QString searchDesc;
};

class WContent : public WSearch {
  Q_OBJECT

 public:
  enum TYPE { MEDIA = 0, TEXT = 1, EXAM = 2 };

  WContent(int number, const QJsonObject& entry, WSegment* segment, WExam* exam, TYPE type);

  bool Search(const QString& query) override;
  // Marks or unmarks the item as the current one.
  void Mark(bool on);

  TYPE type;
  int time = 0;  // media: seconds; text: "time" x 60 seconds; exam: minutes
  QByteArray id;
  WExam* exam;  // prerequisite exam, or null
  WSegment* segment;
  QLabel* descLabel = nullptr;
  QJsonObject entry;
};

class WMedia : public WContent {
  Q_OBJECT

 public:
  struct Chapter {
    QString name;
    int time;  // seconds from the start
  };

  WMedia(int number, const QJsonObject& entry, WSegment* segment, WExam* exam);

  bool audio = false;
  qint64 size[2] = {0, 0};  // bytes of the media file and of its low-complexity variant
  int cdn[2] = {0, 0};      // content-host masks of the two files
  QString name;
  QString img;
  QDir dir;  // the course folder
  QList<Chapter> chapters;
};

class WExam : public WContent {
  Q_OBJECT

 public:
  WExam(int number, const QJsonObject& entry, WSegment* segment, WExam* exam, bool passed = false,
        const QString& dataDir = QString());

  bool passed = false;
  bool preq = false;
  bool online = false;
  int mark = 0;
  int wait = 0;
  int count = 0;
  QJsonArray questions;
};

class WText : public WContent {
  Q_OBJECT

 public:
  WText(int number, const QJsonObject& entry, WSegment* segment, WExam* exam);

  QString text;
};
