#include "server/ContentHost.h"

#include "server/Publisher.h"

#include <QRegularExpression>

#include <openssl/crypto.h>

#include <unistd.h>
#include <algorithm>
#include <string>

namespace {

// Header sizes by header version (the first byte of a media file).
constexpr int HeaderSize[] = {186, 184, 186, 184};
constexpr int MaxVersion = 3;

// Statuses the player knows from the content server.
constexpr int StatusRestart = 500;      // playback: start the file again from byte 0
constexpr int StatusRestartList = 400;  // download list: start the file again with f = 0
constexpr int StatusUnknown = 580;      // the file is not on the server
constexpr int StatusNewer = 581;        // the file needs a newer player
constexpr int StatusIncomplete = 582;   // the file is not completely uploaded
constexpr int StatusForbidden = 403;    // licence, access segment or course do not match
constexpr int StatusPartial = 206;
constexpr int StatusBadRange = 416;

// A Range header of one range, "bytes=FIRST-[LAST]" or "bytes=-SUFFIX", for a file of
// `size` bytes: the first and last byte it asks for. False when the header is malformed,
// names several ranges or none of the file's bytes.
bool ParseRange(const std::string& header, qint64 size, qint64* first, qint64* last) {
  static const QRegularExpression form(QStringLiteral("^\\s*bytes=(\\d*)-(\\d*)\\s*$"));
  const QRegularExpressionMatch m = form.match(QString::fromStdString(header));
  if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty())) return false;
  bool ok = true;
  if (m.captured(1).isEmpty()) {  // the last SUFFIX bytes
    const qint64 suffix = m.captured(2).toLongLong(&ok);
    if (!ok || suffix <= 0 || size <= 0) return false;
    *first = std::max<qint64>(0, size - suffix);
    *last = size - 1;
    return true;
  }
  *first = m.captured(1).toLongLong(&ok);
  if (!ok) return false;
  *last = size - 1;
  if (!m.captured(2).isEmpty()) {
    *last = std::min(*last, m.captured(2).toLongLong(&ok));
    if (!ok || m.captured(2).toLongLong() < *first) return false;
  }
  return *first < size;
}

}  // namespace

Answer ContentHost::Handle(const httplib::Request& req) const {
  if (req.method != "GET") return Answer::Status(405);
  static const QRegularExpression route(QStringLiteral(
      "^/([0-9a-fA-F]+)/([0-9a-fA-F]{32})/([0-9a-fA-F]+)/([0-9a-fA-F]{24}L?\\.qorv)$"));
  const QRegularExpressionMatch m = route.match(QString::fromStdString(req.path));
  if (!m.hasMatch()) return Answer::Status(404);

  const Licence* licence = publisher.FindLicence(QByteArray::fromHex(m.captured(1).toLatin1()));
  const QByteArray access = QByteArray::fromHex(m.captured(2).toLatin1());
  const QByteArray cid = QByteArray::fromHex(m.captured(3).toLatin1());
  if (!licence || licence->access.size() != access.size() ||
      CRYPTO_memcmp(licence->access.constData(), access.constData(), size_t(access.size())) ||
      !publisher.Holds(*licence, cid))
    return Answer::Status(StatusForbidden);

  QString name = m.captured(4).toLower();
  name.replace(QStringLiteral("l.qorv"), QStringLiteral("L.qorv"));
  const QString path = publisher.MediaPath(cid, name);
  if (path.isEmpty()) return Answer::Status(StatusUnknown);
  // Opened once: the checks below and the bytes sent are of the same file.
  const auto file = OpenFile::Open(path.toStdString());
  if (!file) return Answer::Drop();
  const qint64 size = file->Size();
  char version = 0;
  if (size < 1 || pread(file->Fd(), &version, 1, 0) != 1) return Answer::Status(StatusIncomplete);
  if (version < 0 || version > MaxVersion) return Answer::Status(StatusNewer);
  if (size < HeaderSize[int(version)]) return Answer::Status(StatusIncomplete);

  // A standard byte range, as any web server answers it; the player's query, when there
  // is one, still decides whether its partial file is this file.
  const bool ranged = req.has_header("Range");
  bool okBytes = ranged && !req.has_param("bytes");
  bool okVersion = true;
  const qint64 from =
      okBytes ? 0 : QString::fromStdString(req.get_param_value("bytes")).toLongLong(&okBytes);
  const int asked = req.has_param("f")
                        ? QString::fromStdString(req.get_param_value("f")).toInt(&okVersion)
                        : version;
  if (!okBytes || !okVersion || from < 0) return Answer::Status(400);
  // A local file that does not continue this one (longer, or begun with another header
  // version) must start again: each client has its own status for that, and the download
  // list is the one whose query starts with "r=".
  if (from > size || (from > 0 && asked != version)) {
    const std::string::size_type q = req.target.find('?');
    const bool list = q != std::string::npos && req.target.compare(q + 1, 2, "r=") == 0;
    return Answer::Status(list ? StatusRestartList : StatusRestart);
  }

  Answer a;
  a.file = file;
  a.offset = from;
  a.length = size - from;
  if (ranged) {
    qint64 first = 0, last = 0;
    if (!ParseRange(req.get_header_value("Range"), size, &first, &last)) {
      Answer bad = Answer::Status(StatusBadRange);
      bad.headers.emplace("Content-Range", "bytes */" + std::to_string(size));
      return bad;
    }
    a.status = StatusPartial;
    a.offset = first;
    a.length = last - first + 1;
    a.headers.emplace("Content-Range", "bytes " + std::to_string(first) + "-" +
                                           std::to_string(last) + "/" + std::to_string(size));
  }
  return a;
}
