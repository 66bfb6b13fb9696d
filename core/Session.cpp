#include "core/Session.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "app/Licences.h"

Session::Session(QObject* parent) : QObject(parent) {}

quint64 Session::Claim() {
  if (open) return 0;
  open = true;
  return ++count;
}

void Session::Select(const QByteArray& l, const QByteArray& c) {
  lidValue = l;
  cidValue = c;
}

void Session::SetFolder(const QDir& dir) { folder = dir; }

void Session::SetUserData(const QJsonObject& userData) { user = userData; }

void Session::Opened(const QString& courseName, const QJsonObject& userData) {
  user = userData;
  name = courseName;
  emit CourseOpened();
}

void Session::Abandon() { open = false; }

void Session::Leave() {
  open = false;
  name.clear();
  emit CourseLeft();
}

void Session::Supersede() { ++count; }

void Session::StartItem(const QByteArray& itemId) {
  id = itemId;
  item = true;
  began = told = end = false;
  second = 0;
  emit ItemStarted(id);
}

void Session::ItemBegun() { began = true; }

void Session::SetPosition(int s) {
  second = s;
  told = true;
  emit Position(s);
}

void Session::End() {
  end = true;
  emit Ended();
}

void Session::StopItem() {
  item = false;
  emit Stopped();
}

void Session::Rewind() {
  second = 0;
  told = false;
}

void Session::SetPlaying(bool p) {
  if (plays == p) return;
  plays = p;
  emit Paused(!p);
}

QSqlError Session::Passed(const QString& examId) {
  QJsonArray exams = user.value(QStringLiteral("exams")).toArray();
  if (!exams.contains(QJsonValue(examId))) exams.append(examId);
  user.insert(QStringLiteral("exams"), exams);
  return Licences::SetUser(lidValue, QJsonDocument(user).toJson(QJsonDocument::Compact));
}
