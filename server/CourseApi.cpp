/*
 * Answers the course player's requests: Handle checks the publisher id and routes by method and
 * path, and Post goes on by the first byte of the body. The handlers look up licences, courses and
 * exams in the publisher, while passed exams, failed attempts and uploads are kept in State.
 * UserData joins the two, so an exam passed by upload shows in later sync and activation answers
 * and ends its retake wait. Rate limits run on the steady clock, retake waits on the wall clock.
 * The update text can be replaced while requests are served, so updateLock guards it.
 */
#include "server/CourseApi.h"

#include "server/ActivationCode.h"
#include "server/Hex.h"
#include "server/Publisher.h"
#include "server/State.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <QSet>

#include <chrono>
#include <cmath>

namespace {

// First byte of a POST body: what the player asks for.
constexpr char KindSync = 11;
constexpr char KindActivate = 12;
constexpr char KindExamCheck = 50;
constexpr unsigned char KindView = 110;  // viewing report upload
constexpr unsigned char KindExam = 111;  // exam result upload
constexpr int KindBytes = 2;             // kind byte and platform code
constexpr int StampBytes = 8;            // sync stamp, big-endian signed 64-bit
constexpr int ItemIdBytes = 12;          // exam and question ids
constexpr int MaxCodeBytes = 64;         // activation code, UTF-8

std::string Json(const QJsonObject& o) {
  return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

Answer JsonAnswer(const QJsonObject& o) {
  Answer a;
  a.type = "application/json";
  a.body = Json(o);
  return a;
}

// Time for the two rate limiters: it does not jump when the system clock is set. Its zero point is
// arbitrary, so it must not be mixed with the epoch times passed to State.
qint64 SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whether a viewing record's payload has its shape: the item id, then one or more
// intervals (start, end; big-endian 16-bit, in units of 5 seconds) with 0 <= start <= end.
bool ViewShape(const QByteArray& payload) {
  constexpr int Interval = 4;
  const int intervals = (payload.size() - ItemIdBytes) / Interval;
  // The size must be 12 + 4n with n at least 1: 20 bytes hold the id and two intervals, while 12
  // or 18 bytes are refused.
  if (payload.size() < ItemIdBytes + Interval || (payload.size() - ItemIdBytes) % Interval ||
      intervals > CourseApi::MaxViewIntervals)
    return false;
  for (int at = ItemIdBytes; at < payload.size(); at += Interval) {
    const qint16 start = qFromBigEndian<qint16>(payload.constData() + at);
    const qint16 end = qFromBigEndian<qint16>(payload.constData() + at + 2);
    // The values are signed, so 0x8000 and above read as negative and fail here. An interval with
    // start equal to end passes.
    if (start < 0 || end < start) return false;
  }
  return true;
}

// Grades an exam result payload: exam id, correct count, then (question id, option) pairs.
// Its shape must be the one the player sends: each pair names one of the exam's questions,
// once, and an option it has; the count is that of the pairs with option 0, the right one.
// Returns false for any other payload.
bool Grade(const QJsonObject& exam, const QByteArray& payload, State::Attempt* out) {
  constexpr int Head = ItemIdBytes + 1;
  constexpr int Pair = ItemIdBytes + 1;
  // A payload of the head alone passes, as an exam handed in without answers; its count byte must
  // then be 0.
  if (payload.size() < Head || (payload.size() - Head) % Pair != 0) return false;
  const QJsonArray questions = exam.value(QStringLiteral("items")).toArray();
  QHash<QByteArray, int> options;  // question id -> options it has
  for (const QJsonValue& q : questions)
    options.insert(
        QByteArray::fromHex(q.toObject().value(QStringLiteral("_id")).toString().toLatin1()),
        q.toObject().value(QStringLiteral("opts")).toArray().size());
  QSet<QByteArray> answered;
  int right = 0;
  for (int at = Head; at < payload.size(); at += Pair) {
    const QByteArray q = payload.mid(at, ItemIdBytes);
    // Read as signed, so a byte from 128 up becomes negative and is refused below.
    const int option = qint8(payload.at(at + ItemIdBytes));
    if (!options.contains(q) || answered.contains(q) || option < 0 || option >= options.value(q))
      return false;
    answered.insert(q);
    if (option == 0) ++right;
  }
  // The count has one byte, so the low eight bits are compared: 300 right answers match a count
  // byte of 44.
  if (quint8(payload.at(ItemIdBytes)) != quint8(right)) return false;
  out->exam = payload.left(ItemIdBytes);
  out->correct = right;
  // The total is taken from the exam, not from the pairs sent, so a question left out counts as
  // wrong.
  out->total = questions.size();
  const int mark =
      exam.value(QStringLiteral("exam")).toObject().value(QStringLiteral("mark")).toInt();
  // The percentage is rounded before it is compared: 2 of 3 gives 66.67, so 67, and passes a mark
  // of 67. The test of total comes first to keep an exam without questions from dividing by zero.
  out->passed = out->total > 0 && std::lround(out->correct * 100.0 / out->total) >= mark;
  return true;
}

}  // namespace

CourseApi::CourseApi(const Publisher& publisher, State& state, const QByteArray& update,
                     const Limits& limits)
    : publisher(publisher),
      state(state),
      limits(limits),
      activation(limits.activation),
      uploads(limits.uploadBurst, limits.uploadsPerMinute, ActivationGuard::Capacity),
      update(update) {}

CourseApi::CourseApi(const Publisher& publisher, State& state, const QByteArray& update)
    : CourseApi(publisher, state, update, Limits()) {}

void CourseApi::SetUpdate(const QByteArray& text) {
  std::lock_guard<std::mutex> g(updateLock);
  update = text;
}

// Works on a copy of the licence's data, so the publisher's licence stays as it was. Ids are
// compared as hex strings, and one that is already listed is not added twice.
QJsonObject CourseApi::UserData(const Licence& licence) {
  QJsonObject data = licence.data;
  QJsonArray exams = data.value(QStringLiteral("exams")).toArray();
  for (const QByteArray& exam : state.Passed(licence.lid)) {
    const QJsonValue id(Hex(exam));
    if (!exams.contains(id)) exams.append(id);
  }
  data.insert(QStringLiteral("exams"), exams);
  return data;
}

Answer CourseApi::Handle(const httplib::Request& req, const std::string& client) {
  // Every address the player forms carries the publisher identifier.
  if (QString::fromStdString(req.get_param_value("u")).compare(publisher.Id(), Qt::CaseInsensitive))
    return Answer::Status(404);
  // Uploads, activation and sync share this one address; the kind byte in the body tells them
  // apart.
  if (req.method == "POST" && req.path == "/")
    return Post(QByteArray::fromStdString(req.body), client);
  if (req.method == "GET" && req.path == "/player/") {
    Answer a;
    a.type = "text/plain";
    std::lock_guard<std::mutex> g(updateLock);
    a.body = update.toStdString();
    return a;
  }
  // rfind with position 0 tests for a prefix, and substr(5) then cuts off "/img/".
  if (req.method == "GET" && req.path.rfind("/img/", 0) == 0) return Image(req.path.substr(5));
  return Answer::Status(404);
}

Answer CourseApi::Post(const QByteArray& body, const std::string& client) {
  if (body.size() < KindBytes) return Answer::Status(400);
  const QByteArray rest = body.mid(KindBytes);
  switch (static_cast<unsigned char>(body.at(0))) {
    case KindSync:
      return Sync(rest);
    case KindActivate:
      return Activate(rest, client);
    case KindExamCheck:
      return ExamCheck(rest);
    case KindView:
    case KindExam:
      // Uploads get the whole body, kind and platform bytes included, because State is handed it
      // as received next to the payload.
      return Upload(static_cast<unsigned char>(body.at(0)), body);
    default:
      return Answer::Status(400);
  }
}

Answer CourseApi::Sync(const QByteArray& rest) {
  const Licence* licence = nullptr;
  const Course* course = nullptr;
  QByteArray stamp;
  // StampBytes asks Split for a tail of that length; the read below takes eight bytes from it
  // without a further check.
  if (!publisher.Split(rest, &licence, &course, &stamp, StampBytes)) return Answer::Status(404);
  const qint64 held = qFromBigEndian<qint64>(stamp.constData());

  QByteArray sec(StampBytes, 0);
  qToBigEndian<qint64>(course->sync, sec.data());
  QJsonObject lcn{{QStringLiteral("data"), UserData(*licence)}};
  if (!licence->info.isEmpty()) lcn.insert(QStringLiteral("info"), licence->info);
  QJsonObject answer{{QStringLiteral("sec"), QString::fromLatin1(sec.toBase64())},
                     {QStringLiteral("lcn"), lcn}};
  // Any difference sends the course, also a held stamp newer than the server's, so a client
  // follows the server back to an older course. With equal stamps the answer has the stamp and the
  // licence part alone.
  if (held != course->sync)
    answer.insert(QStringLiteral("crs"), QJsonObject{{QStringLiteral("info"), course->info},
                                                     {QStringLiteral("data"), course->data}});
  return JsonAnswer(answer);
}

Answer CourseApi::Activate(const QByteArray& rest, const std::string& client) {
  // Codes are guessed by their misses: a code too long to be one is a miss too.
  const QString code = QString::fromUtf8(rest).trimmed();
  // Taken from the folded key, so a change of letter case or outer spaces does not make a new
  // prefix for the guard.
  const std::string prefix =
      ActivationCodeKey(code).left(ActivationGuard::PrefixChars).toUtf8().toStdString();
  const qint64 now = SteadyMs();
  // Asked before the lookup, so that during a lock even a right code is refused and the answer
  // does not reveal it.
  if (const qint64 locked = activation.Locked(client, prefix, now)) return Answer::TooMany(locked);
  const Licence* licence = rest.size() > MaxCodeBytes ? nullptr : publisher.FindCode(code);
  if (!licence) {
    // The sign of the result picks the answer: -30 means a lock, answered by 429 with 30 seconds
    // to wait, while 500 means a 404 that goes out after 500 milliseconds.
    const qint64 wait = activation.Miss(client, prefix, now);
    if (wait < 0) return Answer::TooMany(-wait);
    Answer miss = Answer::Status(404);
    miss.delay = int(wait);
    return miss;
  }
  QJsonArray crs;
  // FindCourse's result is used without a null test: the publisher must hold each course that a
  // licence lists.
  for (const QByteArray& cid : licence->courses)
    crs.append(QJsonObject{{QStringLiteral("cid"), Hex(cid)},
                           {QStringLiteral("info"), publisher.FindCourse(cid)->info}});
  const QJsonObject lcn{{QStringLiteral("lid"), Hex(licence->lid)},
                        {QStringLiteral("access"), Hex(licence->access)},
                        {QStringLiteral("info"), licence->info},
                        {QStringLiteral("data"), UserData(*licence)}};
  return JsonAnswer(QJsonObject{{QStringLiteral("lcn"), lcn}, {QStringLiteral("crs"), crs}});
}

Answer CourseApi::ExamCheck(const QByteArray& rest) {
  // The exam id is the last 12 bytes and the licence id whatever precedes it, so at least 13 bytes
  // are needed.
  if (rest.size() <= ItemIdBytes) return Answer::Status(404);
  const QByteArray mid = rest.right(ItemIdBytes);
  const Licence* licence = publisher.FindLicence(rest.left(rest.size() - ItemIdBytes));
  if (!licence) return Answer::Status(404);
  QJsonObject exam;
  // The request names no course, so the licence's courses are tried in order and the first one
  // with this exam decides the wait.
  for (const QByteArray& cid : licence->courses) {
    exam = Publisher::Exam(*publisher.FindCourse(cid), mid);
    if (!exam.isEmpty()) break;
  }
  if (exam.isEmpty()) return Answer::Status(404);

  qint64 wait = 0;  // seconds
  const qint64 waitMs = WaitMs(*licence, exam, mid);
  if (waitMs > 0) {
    const qint64 last = state.LastFailed(licence->lid, mid);
    const qint64 left = last + waitMs - QDateTime::currentMSecsSinceEpoch();
    // Rounded up, so that the client does not come back too early: 500 ms left gives 1 second. A
    // last time of 0 counts as no failed attempt, and x-wait stays 0.
    if (last > 0 && left > 0) wait = (left + 999) / 1000;
  }
  Answer a;
  a.type = "text/plain";
  a.headers.emplace("x-wait", std::to_string(wait));
  return a;
}

qint64 CourseApi::WaitMs(const Licence& licence, const QJsonObject& exam, const QByteArray& mid) {
  // Goes through UserData, so a pass recorded in the licence's own data lifts the wait as well as
  // one stored in State.
  const QJsonArray passed = UserData(licence).value(QStringLiteral("exams")).toArray();
  if (passed.contains(QJsonValue(Hex(mid)))) return 0;
  // Minutes to milliseconds. The cast comes before the multiplication because 40000 minutes are
  // 2400000000 ms, more than an int holds.
  return qint64(
             exam.value(QStringLiteral("exam")).toObject().value(QStringLiteral("wait")).toInt()) *
         60000;
}

Answer CourseApi::Upload(int kind, const QByteArray& body) {
  const Licence* licence = nullptr;
  const Course* course = nullptr;
  QByteArray payload;
  if (!publisher.Split(body.mid(KindBytes), &licence, &course, &payload))
    return Answer::Status(404);
  qint64 retryMs = 0;
  // Taken before the payload is checked, so malformed uploads use up the licence's allowance too.
  if (!uploads.Take(licence->lid.toStdString(), SteadyMs(), &retryMs))
    return Answer::TooMany((retryMs + 999) / 1000);
  State::Attempt attempt;
  qint64 waitMs = 0;
  if (kind == KindExam) {
    const QByteArray mid = payload.left(ItemIdBytes);
    const QJsonObject exam = Publisher::Exam(*course, mid);
    if (exam.isEmpty() || !Grade(exam, payload, &attempt)) return Answer::Status(400);
    // ExamCheck merely reports the wait; here it goes to AddUpload, which can refuse the attempt
    // as TooSoon.
    waitMs = WaitMs(*licence, exam, mid);
  } else if (!ViewShape(payload)) {
    return Answer::Status(400);
  }
  qint64 leftMs = 0;
  // The attempt is passed for exams alone; a viewing report has a null pointer and a wait of 0.
  switch (state.AddUpload(kind, licence->lid, course->cid, payload, body,
                          kind == KindExam ? &attempt : nullptr, waitMs, limits.quota,
                          QDateTime::currentMSecsSinceEpoch(), &leftMs)) {
    case State::Ok:
      return Answer();
    case State::OverQuota:
      return Answer::Status(413);
    case State::TooSoon: {
      const qint64 seconds = (leftMs + 999) / 1000;
      Answer a = Answer::TooMany(seconds);
      // The same header as in ExamCheck's answer, next to the Retry-After that TooMany sets.
      a.headers.emplace("x-wait", std::to_string(seconds));
      return a;
    }
    case State::Failed:
      break;
  }
  return Answer::Status(500);
}

Answer CourseApi::Image(const std::string& name) {
  const QString path = publisher.ImagePath(QString::fromStdString(name));
  // An empty path means there is no such image and gives 404; a path that then fails to open drops
  // the connection instead.
  if (path.isEmpty()) return Answer::Status(404);
  Answer a;
  const QString suffix = QFileInfo(path).suffix().toLower();
  a.type = suffix == QLatin1String("png")                                      ? "image/png"
           : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "image/jpeg"
           : suffix == QLatin1String("svg")                                    ? "image/svg+xml"
           : suffix == QLatin1String("gif")                                    ? "image/gif"
           : suffix == QLatin1String("webp")                                   ? "image/webp"
           : suffix == QLatin1String("vtt") ? "text/vtt; charset=utf-8"
                                            : "application/octet-stream";
  a.file = OpenFile::Open(path.toStdString());
  if (!a.file) return Answer::Drop();
  // Must be set, since the default length of 0 would send an empty body; -1, an unknown size,
  // cannot be sent as a length.
  a.length = a.file->Size();
  if (a.length < 0) return Answer::Drop();
  return a;
}
