// The course server's answers: synchronisation, activation, exam check and uploads (POST
// to "/"), the update check ("/player/") and course images ("/img/"). Called on the
// connection threads of the course listener.
#pragma once

#include "server/Answer.h"

#include <QByteArray>
#include <QJsonObject>

#include <mutex>

class Publisher;
class State;
struct Licence;

class CourseApi {
 public:
  CourseApi(const Publisher& publisher, State& state, const QByteArray& update);

  Answer Handle(const httplib::Request& req);
  void SetUpdate(const QByteArray& text);

  // The licence's user data with the exams passed on this server merged into "exams".
  QJsonObject UserData(const Licence& licence);

 private:
  Answer Post(const QByteArray& body);
  Answer Sync(const QByteArray& rest);
  Answer Activate(const QByteArray& rest);
  Answer ExamCheck(const QByteArray& rest);
  Answer Upload(int kind, const QByteArray& body);
  Answer Image(const std::string& name);

  const Publisher& publisher;
  State& state;
  // Guards update, which the control endpoint replaces.
  std::mutex updateLock;
  QByteArray update;
};
