// What the exam view needs of the window it is shown in: the check request's licence and
// network manager, the result's upload, and a passed exam stored in the licence's user
// data. The main window implements it; the view finds it through its top-level window.
// Main thread.
#pragma once

#include <QByteArray>
#include <QString>

class QNetworkAccessManager;

class ExamHost {
 public:
  virtual QByteArray ExamLicence() const = 0;
  virtual QNetworkAccessManager* ExamNet() const = 0;
  // Upload: a negative id is a kind number (-2 exam result) and makes a new record.
  virtual void Upload(int id, QByteArray body, bool storeOnly) = 0;
  // The exam of examId was passed: it joins the stored user data (a failure reaches the
  // library error dialog).
  virtual void ExamPassed(const QString& examId) = 0;

 protected:
  ~ExamHost() = default;
};
