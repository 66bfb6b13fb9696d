// Stands in for the system browser: a URL handler (QDesktopServices::setUrlHandler with
// the slot "Open") that records the URLs the program asks to open.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class Browser : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void Open(const QUrl& url) { urls << url; }
};
