#include "app/Build.h"

#include "app/BuildConfig.h"

#include <QSslCertificate>
#include <QSslConfiguration>

QString domain;

namespace {

QString Setting(const char* name, const char* fallback) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? QString::fromUtf8(fallback) : QString::fromUtf8(v);
}

}  // namespace

namespace Build {

QString CourseHost() { return Setting("TOVIMAR_COURSE_HOST", TOVIMAR_DEFAULT_COURSE_HOST); }
QString HelpHost() { return Setting("TOVIMAR_HELP_HOST", TOVIMAR_DEFAULT_HELP_HOST); }
QString SupportUrl() { return Setting("TOVIMAR_SUPPORT_URL", TOVIMAR_DEFAULT_SUPPORT_URL); }
QString Publisher() { return Setting("TOVIMAR_PUBLISHER", TOVIMAR_DEFAULT_PUBLISHER); }
QString ContentHost() { return Setting("TOVIMAR_CONTENT_HOST", TOVIMAR_DEFAULT_CONTENT_HOST); }

QString Api() {
  // One multi-argument arg(): a '%' inside a setting is never taken for a placeholder.
  return QStringLiteral("https://%1/?p=%2&v=%3&u=%4")
      .arg(CourseHost(), QString::number(Platform), QString::number(Number), Publisher());
}

void InstallCa() {
  const QString file = QString::fromLocal8Bit(qgetenv("TOVIMAR_CA_FILE"));
  if (file.isEmpty()) return;
  const QList<QSslCertificate> extra = QSslCertificate::fromPath(file, QSsl::Pem);
  if (extra.isEmpty()) return;
  // The default configuration's list is empty until it is loaded on demand, and setting it
  // turns that loading off: start from the system's authorities explicitly.
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  QList<QSslCertificate> cas = QSslConfiguration::systemCaCertificates();
  cas += extra;
  conf.setCaCertificates(cas);
  QSslConfiguration::setDefaultConfiguration(conf);
}

}  // namespace Build
