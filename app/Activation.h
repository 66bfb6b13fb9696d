// How a licence and its courses enter the library: the activation request sent to the
// course server, the check of its answer (a licence file holds the same JSON) and the
// statements that store it. No widgets; main thread (it uses the default connection).
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QSqlError>
#include <QString>

class Activation {
 public:
  static constexpr char Kind = 12;              // first byte of the activation request
  static constexpr int MaxCodeBytes = 64;       // the code's UTF-8 bytes after trimming
  static constexpr int AccessDigits = 32;       // hexadecimal digits of the access segment
  static constexpr int MaxIdDigits = 64;        // hexadecimal digits of a licence or course id
  static constexpr qint64 MaxAnswer = 4 << 20;  // bytes of an answer or a licence file

  struct Course {
    QByteArray cid;   // raw bytes
    QByteArray info;  // compact JSON object
  };
  // A checked answer: ids and the access segment are raw bytes, the rest compact JSON.
  struct Answer {
    QByteArray lid;
    QByteArray access;  // 16 bytes
    QByteArray info;    // licence info, "{}" when the answer has none
    QByteArray user;    // user data, "{}" when the answer has none
    QList<Course> courses;
  };

  // The request body: the kind byte, the platform code, then the trimmed code as UTF-8,
  // cut at a character boundary to at most MaxCodeBytes.
  static QByteArray Body(const QString& code);
  // A POST to the course server's API address with Content-Type application/octet-stream.
  static QNetworkRequest Request();

  // Checks an answer or licence file as a whole; false (and *out untouched) when any part
  // of it is missing or malformed, when it names no course, or when a course's info has
  // no "name" text.
  static bool Parse(const QByteArray& json, Answer* out);

  // Stores a checked answer: the licence is inserted when new (with its user data) and its
  // info and access updated; each course is inserted when new, with its info and a folder
  // under Root(). Existing courses and an existing licence's user data stay as they are.
  // Returns the error of the first statement that failed (type NoError when all ran).
  static QSqlError Store(const Answer& answer);

  // The default storage root of new courses: the user's movies folder + "/Tovimar".
  static QString Root();
  // Root() + "/" + the course id in lower-case hexadecimal.
  static QString CoursePath(const QByteArray& cid);
};
