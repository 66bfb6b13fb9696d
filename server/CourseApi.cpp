/*
 * Turns the player's requests into answers: Handle checks the publisher identifier and chooses by
 * method and path, and a POST goes on to Post, which reads the kind byte and hands over to the
 * method for that kind. Licences, courses and images are looked up in the publisher, while exam
 * outcomes and uploads go to and come from the state. Sync, activation and the exam check all take
 * the licence's user data from UserData, so they agree on which exams are passed. The update text
 * is the one value this class holds and replaces itself, hence its own lock.
 */
#include "server/CourseApi.h"

#include "server/Publisher.h"
#include "server/State.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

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

QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// Grades an exam result payload: exam id, claimed correct count, then (question id, option)
// pairs. The count is recomputed from the pairs: only the exam's own questions count, each
// once with its first answer, and option 0 is the correct one. Returns false for a malformed
// payload.
bool Grade(const QJsonObject& exam, const QByteArray& payload, State::Attempt* out) {
  // The head's last byte is the claimed count; it is stepped over and never read.
  constexpr int Head = ItemIdBytes + 1;
  constexpr int Pair = ItemIdBytes + 1;
  // A head with no pairs is well formed and scores nothing. Three pairs make 13 + 39 = 52 bytes;
  // at 53 the remainder is 1, and the payload is refused before anything is written to out.
  if (payload.size() < Head || (payload.size() - Head) % Pair != 0) return false;
  const QJsonArray questions = exam.value(QStringLiteral("items")).toArray();
  QList<QByteArray> ids;
  for (const QJsonValue& q : questions)
    ids.append(
        QByteArray::fromHex(q.toObject().value(QStringLiteral("_id")).toString().toLatin1()));
  QList<QByteArray> answered;  // a question answered twice counts with its first answer
  int right = 0;
  for (int at = Head; at < payload.size(); at += Pair) {
    const QByteArray q = payload.mid(at, ItemIdBytes);
    // A foreign question is skipped without being recorded. A repeated one is skipped even if its
    // first answer was wrong, so a later correct option cannot raise the count.
    if (!ids.contains(q) || answered.contains(q)) continue;
    answered.append(q);
    if (qint8(payload.at(at + ItemIdBytes)) == 0) ++right;
  }
  out->exam = payload.left(ItemIdBytes);
  out->correct = right;
  // The total is the exam's question count, not the number of pairs, so an unanswered question
  // weighs as much as a wrong one.
  out->total = questions.size();
  const int mark =
      exam.value(QStringLiteral("exam")).toObject().value(QStringLiteral("mark")).toInt();
  // The percentage is rounded before the comparison: 2 of 3 is 66.67, becomes 67 and passes a mark
  // of 67. Testing the total first avoids dividing by zero and means an exam without questions is
  // never passed. A missing mark reads as 0.
  out->passed = out->total > 0 && std::lround(out->correct * 100.0 / out->total) >= mark;
  return true;
}

}  // namespace

// Publisher and state are held by reference and must outlive this object; the update text is kept
// as a member of its own.
CourseApi::CourseApi(const Publisher& publisher, State& state, const QByteArray& update)
    : publisher(publisher), state(state), update(update) {}

void CourseApi::SetUpdate(const QByteArray& text) {
  std::lock_guard<std::mutex> g(updateLock);
  update = text;
}

// Merges into a copy, so the licence keeps its own list and the passes are asked from the state on
// each call. An id already listed is not added again; the match is on the exact hex text, which
// toHex writes in lower case.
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

Answer CourseApi::Handle(const httplib::Request& req) {
  // Every address the player forms carries the publisher identifier.
  if (QString::fromStdString(req.get_param_value("u")).compare(publisher.Id(), Qt::CaseInsensitive))
    return Answer::Status(404);
  if (req.method == "POST" && req.path == "/") return Post(QByteArray::fromStdString(req.body));
  if (req.method == "GET" && req.path == "/player/") {
    Answer a;
    a.type = "text/plain";
    // The text is converted under the lock, so a SetUpdate that comes later cannot change an
    // answer already built.
    std::lock_guard<std::mutex> g(updateLock);
    a.body = update.toStdString();
    return a;
  }
  if (req.method == "GET" && req.path.rfind("/img/", 0) == 0) return Image(req.path.substr(5));
  return Answer::Status(404);
}

// The platform code in the second byte is skipped unread. A body of just these two bytes is
// accepted here and leaves an empty rest for the chosen method to judge.
Answer CourseApi::Post(const QByteArray& body) {
  if (body.size() < KindBytes) return Answer::Status(400);
  const QByteArray rest = body.mid(KindBytes);
  switch (static_cast<unsigned char>(body.at(0))) {
    case KindSync:
      return Sync(rest);
    case KindActivate:
      return Activate(rest);
    case KindExamCheck:
      return ExamCheck(rest);
    case KindView:
    case KindExam:
      // Uploads get the body with its kind bytes, because Upload stores it as received beside the
      // payload it cuts out.
      return Upload(static_cast<unsigned char>(body.at(0)), body);
    default:
      return Answer::Status(400);
  }
}

Answer CourseApi::Sync(const QByteArray& rest) {
  const Licence* licence = nullptr;
  const Course* course = nullptr;
  QByteArray stamp;
  if (!publisher.Split(rest, &licence, &course, &stamp, StampBytes)) return Answer::Status(404);
  // Reads eight bytes straight from the buffer, so the stamp must have the StampBytes length asked
  // of Split.
  const qint64 held = qFromBigEndian<qint64>(stamp.constData());

  QByteArray sec(StampBytes, 0);
  qToBigEndian<qint64>(course->sync, sec.data());
  QJsonObject lcn{{QStringLiteral("data"), UserData(*licence)}};
  if (!licence->info.isEmpty()) lcn.insert(QStringLiteral("info"), licence->info);
  QJsonObject answer{{QStringLiteral("sec"), QString::fromLatin1(sec.toBase64())},
                     {QStringLiteral("lcn"), lcn}};
  // Any difference sends the course, even when the player's stamp is the higher one. With equal
  // stamps "crs" is left out, while the licence and the stamp are sent regardless.
  if (held != course->sync)
    answer.insert(QStringLiteral("crs"), QJsonObject{{QStringLiteral("info"), course->info},
                                                     {QStringLiteral("data"), course->data}});
  return JsonAnswer(answer);
}

Answer CourseApi::Activate(const QByteArray& rest) {
  // The limit counts UTF-8 bytes and includes surrounding spaces, since trimming comes after it.
  if (rest.size() > MaxCodeBytes) return Answer::Status(404);
  const Licence* licence = publisher.FindCode(QString::fromUtf8(rest).trimmed());
  if (!licence) return Answer::Status(404);
  QJsonArray crs;
  // Lists the id and info of each course but not its data, which Sync sends. Every course id in a
  // licence must be one that FindCourse knows, as its result is used directly.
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
  // The exam id is the last 12 bytes and whatever precedes it identifies the licence, so at least
  // 13 bytes are needed.
  if (rest.size() <= ItemIdBytes) return Answer::Status(404);
  const QByteArray mid = rest.right(ItemIdBytes);
  const Licence* licence = publisher.FindLicence(rest.left(rest.size() - ItemIdBytes));
  if (!licence) return Answer::Status(404);
  QJsonObject exam;
  // The request names no course, so the licence's courses are searched in order and the first one
  // holding the exam supplies its rules.
  for (const QByteArray& cid : licence->courses) {
    exam = Publisher::Exam(*publisher.FindCourse(cid), mid);
    if (!exam.isEmpty()) break;
  }
  if (exam.isEmpty()) return Answer::Status(404);

  qint64 wait = 0;  // seconds
  const QJsonArray passed = UserData(*licence).value(QStringLiteral("exams")).toArray();
  // A passed exam keeps a wait of 0, whatever failures are on record.
  if (!passed.contains(QJsonValue(Hex(mid)))) {
    const qint64 waitMs =
        qint64(
            exam.value(QStringLiteral("exam")).toObject().value(QStringLiteral("wait")).toInt()) *
        60000;
    // The exam's wait is in minutes. With a wait of 10 and a failure 240,500 ms ago, 359,500 ms
    // are left, which rounds up to 360 seconds; rounding down would let the player retry too
    // early.
    const qint64 last = state.LastFailed(licence->lid, mid);
    const qint64 left = last + waitMs - QDateTime::currentMSecsSinceEpoch();
    if (last > 0 && left > 0) wait = (left + 999) / 1000;
  }
  Answer a;
  a.type = "text/plain";
  a.headers.emplace("x-wait", std::to_string(wait));
  return a;
}

// Stores viewing reports and exam results alike. A result whose exam is not in the course, or
// whose payload Grade refuses, is still stored, but with a null attempt. Failure to store answers
// 500.
Answer CourseApi::Upload(int kind, const QByteArray& body) {
  const Licence* licence = nullptr;
  const Course* course = nullptr;
  QByteArray payload;
  if (!publisher.Split(body.mid(KindBytes), &licence, &course, &payload))
    return Answer::Status(404);
  State::Attempt attempt;
  bool graded = false;
  if (kind == KindExam) {
    const QJsonObject exam = Publisher::Exam(*course, payload.left(ItemIdBytes));
    graded = !exam.isEmpty() && Grade(exam, payload, &attempt);
  }
  if (!state.AddUpload(kind, licence->lid, course->cid, payload, body, graded ? &attempt : nullptr,
                       QDateTime::currentMSecsSinceEpoch()))
    return Answer::Status(500);
  return Answer();
}

Answer CourseApi::Image(const std::string& name) {
  const QString path = publisher.ImagePath(QString::fromStdString(name));
  if (path.isEmpty()) return Answer::Status(404);
  Answer a;
  // The suffix is what follows the last dot, in lower case, so "a.b.PNG" is served as image/png.
  const QString suffix = QFileInfo(path).suffix().toLower();
  a.type = suffix == QLatin1String("png")                                      ? "image/png"
           : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "image/jpeg"
           : suffix == QLatin1String("svg")                                    ? "image/svg+xml"
           : suffix == QLatin1String("gif")                                    ? "image/gif"
           : suffix == QLatin1String("webp")                                   ? "image/webp"
           : suffix == QLatin1String("vtt") ? "text/vtt; charset=utf-8"
                                            : "application/octet-stream";
  // The file may vanish between the lookup and the opening; then, or when its size cannot be told,
  // the request is dropped instead of getting a status.
  a.file = OpenFile::Open(path.toStdString());
  if (!a.file) return Answer::Drop();
  a.length = a.file->Size();
  if (a.length < 0) return Answer::Drop();
  return a;
}
