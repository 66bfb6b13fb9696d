// The text view of the player view: a text item's body as rich text under a centred title,
// images fitted to the view's width, links opened in the system browser. Images load only
// from the open course's "data" folder. Main thread.
#pragma once

#include <QDir>
#include <QList>
#include <QTextBrowser>

class MText : public QTextBrowser {
  Q_OBJECT

 public:
  explicit MText(QWidget* parent = nullptr);

  // Shows a body under title and returns the body without the line breaks that stood
  // directly before a "pre" or "img" tag (the item keeps that).
  QString Show(const QString& title, const QString& body);

  // html with each outermost table of more than RowsPerTable rows split into tables of
  // that many, so that the view lays them out as they scroll into sight.
  static QString Rows(const QString& html);

  // The line break before a "pre" or "img" tag.
  static const QRegularExpression& Br();

  QDir data;          // the open course's "data" folder
  QList<int> images;  // document positions of the image characters, in order

 protected:
  // Refits the images to the width.
  void resizeEvent(QResizeEvent* event) override;
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  void Link(const QUrl& url);
  void Collect(const QTextDocument* doc);
  void FitImages(QTextDocument* doc);  // each image at its natural width, within the view's
  QString LocalPath(const QString& name) const;
};
