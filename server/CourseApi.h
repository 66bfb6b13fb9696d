// The course server's answers: synchronisation, activation, exam check and uploads (POST
// to "/"), the update check ("/player/") and course images ("/img/"). Called on the
// connection threads of the course listener.
#pragma once

#include "server/Answer.h"
#include "server/RateLimits.h"
#include "server/State.h"

#include <QByteArray>
#include <QJsonObject>

#include <mutex>

class Publisher;
struct Course;
struct Licence;

class CourseApi {
 public:
  // What clients may do how often, and what a licence may store.
  struct Limits {
    ActivationGuard::Settings activation;
    int uploadBurst = 120;      // uploads per licence at once; 0: no limit
    int uploadsPerMinute = 60;  // and then a minute
    State::Quota quota;
  };
  static constexpr int MaxViewIntervals = 4096;  // of one viewing record

  CourseApi(const Publisher& publisher, State& state, const QByteArray& update,
            const Limits& limits);
  CourseApi(const Publisher& publisher, State& state, const QByteArray& update);

  // client: the address of the client the request comes from (the peer, or the address a
  // trusted proxy in front names).
  Answer Handle(const httplib::Request& req, const std::string& client);
  Answer Handle(const httplib::Request& req) { return Handle(req, req.remote_addr); }
  void SetUpdate(const QByteArray& text);

  // The licence's user data with the exams passed on this server merged into "exams".
  QJsonObject UserData(const Licence& licence);

 private:
  Answer Post(const QByteArray& body, const std::string& client);
  Answer Sync(const QByteArray& rest);
  Answer Activate(const QByteArray& rest, const std::string& client);
  Answer ExamCheck(const QByteArray& rest);
  Answer Upload(int kind, const QByteArray& body);
  // The retake wait of an exam for a licence, in milliseconds: 0 once it is passed.
  qint64 WaitMs(const Licence& licence, const QJsonObject& exam, const QByteArray& mid);
  Answer Image(const std::string& name);

  const Publisher& publisher;
  State& state;
  const Limits limits;
  ActivationGuard activation;
  RateTable uploads;  // by licence
  // Guards update, which the control endpoint replaces.
  std::mutex updateLock;
  QByteArray update;
};
