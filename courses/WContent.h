// The widgets of an open course: segments (a clickable head over a collapsible body) and
// numbered items (media, text, exam) that show their name, duration and description, can be
// marked as the current item and filtered by a search. Built by SCourse::Course; main thread.
// Playback, the exam and text views and the download list read the items' fields.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidgetAction>

#include "courses/ItemKind.h"
#include "ui/Access.h"

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QMenu;
class QVBoxLayout;
class SegmentSource;
class ItemHost;
class WContent;
class WExam;
class WProgress;
class WSegHead;
class WTick;

// Anything the course pane can filter: a segment or an item.
class WSearch : public QFrame {
  Q_OBJECT

 public:
  using QFrame::QFrame;

  // Shows or hides the widget for a lower-case query (empty shows everything); returns
  // whether an item is visible.
  virtual bool Search(const QString& query) = 0;

  QString searchName;
  QString searchDesc;
  int place = -1;  // in the course pane's model; -1 for a widget made by hand
};

// A segment: its head toggles the body, which holds the segment's items.
class WSegment : public WSearch {
  Q_OBJECT

 public:
  // name and desc exactly as in the course data; dataDir: the course's "data" folder,
  // the only local files the description may show. Built collapsed.
  WSegment(const QString& name, const QString& desc, const QString& dataDir,
           QWidget* parent = nullptr);

  // Searches every item of the body (those the pane has not made yet in its model); the
  // segment stays visible when one matched or its own name or description contains the
  // query (compared unchanged). Always false.
  bool Search(const QString& query) override;
  // Shows or hides the body and turns the head's arrow; the pane makes the items first.
  void SetExpanded(bool on);

  SegmentSource* pane = nullptr;  // makes the items when first needed; null: items added by hand
  bool expanded = false;
  WSegHead* head;
  QWidget* body;
  QVBoxLayout* bodyLayout;  // receives the segment's items

 private:
  // Puts the description above the items; it shows only with the body, so it is made when
  // the body first shows.
  void Describe();

  QString dataDir;  // the course's "data" folder, the only local files the description may show
  bool described = false;
};

// The head of a segment: name and arrow; a left click toggles the segment while clickable.
// From the keyboard: Return, Space, Right and Left open and close it (Right on an open one
// goes to its first item).
class WSegHead : public QWidget, public AItem {
  Q_OBJECT

 public:
  WSegHead(WSegment* segment, const QString& name);

  QAccessible::Role AccessRole() const override { return QAccessible::ListItem; }
  QString AccessText(QAccessible::Text t) const override;
  QAccessible::State AccessState() const override;
  QStringList AccessActions() const override;
  void AccessDo(const QString& action) override;

  // The arrow points down when on, up when off.
  void Expand(bool on);

  bool clickable = true;
  QLabel* arrow;
  WSegment* segment;
  QGraphicsOpacityEffect* effect;  // on the arrow; dimmed while the segment holds the current item

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  QString name;
};

// An item of the course. From the keyboard: Return starts it, the menu key (or Shift+F10)
// opens its menu, Left goes to its segment's head. For assistive technology a tree item
// named with its number, name, kind, duration and state.
class WContent : public WSearch, public AItem {
  Q_OBJECT

 public:
  // The item kinds (courses/ItemKind.h), under the names the widgets have always used.
  using TYPE = ItemKind::Kind;
  static constexpr TYPE MEDIA = ItemKind::MEDIA, TEXT = ItemKind::TEXT, EXAM = ItemKind::EXAM;

  // number: shown before the name; entry: the course data entry; segment and exam: where
  // the item sits and its prerequisite exam (either may be null); dataDir: the course's
  // "data" folder (the only local files a description may show).
  WContent(int number, const QJsonObject& entry, WSegment* segment, WExam* exam, TYPE type,
           const QString& dataDir = QString());

  // Visible when the query is empty or the lower-case name or description contains it.
  bool Search(const QString& query) override;
  // Marks or unmarks the item as the current one; a segment holding the current item is
  // expanded and cannot be collapsed.
  void Mark(bool on);
  // Shows how far the learner has come: a thin line under the title for the part watched
  // (media items, 0 to 1) and a check mark when done.
  void ShowProgress(double part, bool done);
  // The menu entries "Mark as Done" or "Mark as Not Done" of an item of the course pane
  // (not for exams: the course server passes them).
  void ProgressEntries(QMenu* menu);

  TYPE type;
  int time = 0;  // seconds (media, text); minutes for exams
  QByteArray id;
  WExam* exam;
  WSegment* segment;
  QLabel* descLabel = nullptr;
  QJsonObject entry;  // the course data entry ("name", "_id", "time", "type", "desc")
  int number;
  bool done = false;
  double part = 0;           // of a media item, watched
  WProgress* bar = nullptr;  // made once there is something to show
  WTick* tick = nullptr;
  QHBoxLayout* titleRow;  // number and name, duration, icon
  bool marked = false;    // the current item

  QAccessible::Role AccessRole() const override { return QAccessible::ListItem; }
  QString AccessText(QAccessible::Text t) const override;
  QAccessible::State AccessState() const override;
  QStringList AccessActions() const override;
  void AccessDo(const QString& action) override;
  // Its menu at a screen position (media: download and files; texts: progress; exams none).
  virtual void ContextMenu(const QPoint& globalPos);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  // The main window, through which items are started and removed (null when not in one).
  ItemHost* Host() const;
};

// A video or audio item.
class WMedia : public WContent {
  Q_OBJECT

 public:
  // A chapter: its name and start, seconds from the beginning.
  struct Chapter {
    QString name;
    int time = 0;
  };

  // dir: the course folder.
  WMedia(int number, const QJsonObject& entry, WSegment* segment, WExam* exam,
         const QDir& dir = QDir());

  // The context menu at a screen position: Add to Download List, Delete File.
  void Menu(const QPoint& globalPos);
  void ContextMenu(const QPoint& globalPos) override { Menu(globalPos); }
  // The variant the settings choose: 1 (low complexity) when "vlow" is on and there is
  // one, else 0.
  int Variant() const;
  // The local file of a variant in the course folder.
  QString File(int variant) const;
  // Whether the local file of the variant holds the whole media (header included).
  bool Complete(int variant) const;
  // "Add to Download List": queues the variant; false when it is queued already.
  bool AddDownload();

  bool audio = false;
  qint64 size[2] = {0, 0};  // bytes of the normal and the low-complexity media
  int cdn[2] = {0, 0};      // content-host masks of the two variants
  QString name;             // "name" unchanged
  QString img;
  QDir dir;  // the course folder
  QList<Chapter> chapters;

 protected:
  bool event(QEvent* event) override;
};

// An exam item.
class WExam : public WContent {
  Q_OBJECT

 public:
  WExam(int number, const QJsonObject& entry, WSegment* segment, WExam* exam, bool passed = false,
        const QString& dataDir = QString());

  bool passed = false;
  bool preq = false;
  bool online = false;
  int mark = 0;   // minimum percentage of right answers
  int wait = 0;   // minutes before a retake
  int count = 0;  // questions
  QJsonArray questions;
};

// A text or downloadable-file item.
class WText : public WContent {
  Q_OBJECT

 public:
  // text: the body with "/img" already replaced by the course's "data" folder (null: the
  // entry's "text" as it stands).
  WText(int number, const QJsonObject& entry, WSegment* segment, WExam* exam,
        const QString& text = QString(), const QString& dataDir = QString());

  QString text;
};

// A context-menu entry shown as a label.
class WAction : public QWidgetAction {
 public:
  WAction(const QString& text, QObject* parent);
};
