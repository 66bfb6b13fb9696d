// The reference server's request handlers over a small publisher folder: the course
// server's POST bodies (synchronisation, activation, exam check, uploads), its update and
// image addresses, the content hosts' media addresses with their queries and Range
// headers, and the fault plan with its matching. The input is "WHO METHOD TARGET" (WHO:
// course, content or faults), then the body, then a Range header, separated by
// Fuzz::Separator.
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "fuzz/Fuzz.h"
#include "server/ContentHost.h"
#include "server/CourseApi.h"
#include "server/Faults.h"
#include "server/Publisher.h"
#include "server/State.h"

using Fuzz::Check;

namespace {

constexpr int StateUploads = 2000;  // the state file starts anew after this many inputs
// Stored inputs name these ids in targets and bodies, and the folder written at start uses the
// same ones. Changing one makes such inputs miss the entry they used to reach.
const char Lid[] = "5f1a0c3e9b7d24a6c8e0f101";
const char Cid[] = "5f1a0c3e9b7d24a6c8e0f201";
const char Mid[] = "5f1a0c3e9b7d24a6c8e0f301";
const char Exam[] = "5f1a0c3e9b7d24a6c8e0f302";
const char Question[] = "5f1a0c3e9b7d24a6c8e0f303";

QString folder;
Publisher* publisher = nullptr;
ContentHost* content = nullptr;
std::unique_ptr<State> state;
std::unique_ptr<CourseApi> api;
int inputs = 0;

// Creates the parent folders first. The file is closed and flushed when f goes out of scope, so a
// later Load reads it whole; a failed write stops the run.
void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  Check(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), "the publisher folder");
}

// The order matters: api was built on the old State, so it goes first. The assignment then
// destroys that State before its database file is removed, and Open starts on an empty one. On the
// first call there is nothing to remove, so that result is not checked.
void Fresh() {
  api.reset();
  state = std::make_unique<State>();
  QFile::remove(folder + QStringLiteral("/server.db"));
  QString error;
  Check(state->Open(folder + QStringLiteral("/server.db"), &error), "the server's state");
  // Without rate limits: every input reaches the handlers behind them.
  CourseApi::Limits limits;
  limits.activation.misses = 0;
  limits.activation.prefixMisses = 0;
  limits.uploadBurst = 0;
  api = std::make_unique<CourseApi>(*publisher, *state, QByteArray("33-33"), limits);
}

// A dropped answer needs no status. For a file of 284 bytes, offset 184 with length 100 just
// passes, and length 101 stops the run.
void Valid(const Answer& a) {
  Check(a.drop || (a.status >= 100 && a.status <= 999), "an answer of no HTTP status");
  if (a.file) {
    const qint64 size = a.file->Size();
    Check(a.offset >= 0 && a.length >= 0 && a.offset + a.length <= size,
          "an answer of bytes the file has not");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = Fuzz::Scratch() + QStringLiteral("/publisher");
  const QJsonObject exam{
      {"type", "exm"},
      {"_id", Exam},
      {"stat", 1},
      {"exam", QJsonObject{{"mark", 50}, {"wait", 30}, {"online", 1}}},
      {"items", QJsonArray{QJsonObject{{"_id", Question}, {"opts", QJsonArray{"a", "b"}}}}}};
  const QJsonObject media{{"type", "vid"},
                          {"_id", Mid},
                          {"stat", 1},
                          {"cdn", QJsonArray{1, 0}},
                          {"size", QJsonArray{100, 0}}};
  // The time is beyond the range of int and is written as a double, which holds whole numbers of
  // this size exactly.
  const QJsonObject course{{"cid", Cid},
                           {"sync", 1700000000000.0},
                           {"info", QJsonObject{{"name", "Course"}, {"img", "cover.png"}}},
                           {"data", QJsonArray{media, exam}}};
  const QJsonObject licence{{"lid", Lid},
                            {"access", "00112233445566778899aabbccddeeff"},
                            {"code", "FUZZ-0001"},
                            {"info", QJsonObject{{"name", "Licence"}}},
                            {"data", QJsonObject{{"exams", QJsonArray()}}},
                            {"courses", QJsonArray{Cid}}};
  Write(folder + QStringLiteral("/publisher.json"),
        QJsonDocument(QJsonObject{{"publisher", "5f1a0c3e9b7d24a6c8e0f213"},
                                  {"update", "33-33"},
                                  {"courses", QJsonArray{course}},
                                  {"licences", QJsonArray{licence}}})
            .toJson());
  Write(folder + QStringLiteral("/img/cover.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
  // The file is 284 bytes: 184 in front, the first being the version 3, then 100 of media. Those
  // 100 must agree with "size" in the media entry, which leaves the header out.
  QByteArray qorv(184, '\0');
  qorv[0] = 3;
  Write(folder + QStringLiteral("/media/") + Cid + QLatin1Char('/') + Mid + QStringLiteral(".qorv"),
        qorv + QByteArray(100, 'm'));
  Write(folder + QStringLiteral("/secret.txt"), "not served");
  publisher = new Publisher;
  QString error;
  Check(publisher->Load(folder, &error), "the publisher folder does not load");
  content = new ContentHost(*publisher);
  Fresh();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The database carries over between inputs, so a finding may depend on earlier ones. Inputs
  // 2000, 4000 and so on begin with an empty one; the first uses the one made at start.
  if (++inputs % StateUploads == 0) Fresh();
  const QList<QByteArray> parts = Fuzz::Parts(data, size, 3);
  // Missing words become empty through value(), so "course" alone gives an empty method and
  // target. Words after the third are ignored.
  const QList<QByteArray> head = parts[0].split(' ');
  const QByteArray who = head.value(0);
  httplib::Request req;
  req.method = head.value(1).toStdString();
  const std::string target = head.value(2).toStdString();
  const size_t query = target.find('?');
  req.path = target.substr(0, query);
  // Without a '?' the path is the whole target. The check is needed because npos + 1 wraps to 0,
  // which would parse the path as parameters.
  if (query != std::string::npos)
    httplib::detail::parse_query_text(target.substr(query + 1), req.params);
  req.body = parts[1].toStdString();
  // An empty part leaves the header out, so requests without a Range are tried too.
  if (!parts[2].isEmpty()) req.headers.emplace("Range", parts[2].toStdString());

  if (who == "course") {
    Valid(api->Handle(req));
  } else if (who == "content") {
    Valid(content->Handle(req));
  } else if (who == "faults") {
    Faults faults;
    QString error;
    // A refused plan is an ordinary outcome. An accepted one must survive a round trip: its JSON,
    // read by a second Faults, has to give the same text.
    if (faults.Set(parts[1], &error)) {
      const QByteArray plan = faults.Json();
      Faults again;
      Check(again.Set(plan, &error) && again.Json() == plan,
            "a fault plan that does not read back");
      for (int host = Faults::Course; host < 20; ++host)
        for (int attempt = -1; attempt < 3; ++attempt) {
          const Fault f = faults.Match(host, attempt);
          // Status 0 passes as well as 200 to 999, while 199 stops the run; cut may go down to -1.
          Check((f.status == 0 || (f.status >= 200 && f.status <= 999)) && f.delay >= 0 &&
                    f.rate >= 0 && f.cut >= -1,
                "a fault out of range");
        }
    }
  }
  return 0;
}
