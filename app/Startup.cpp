#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

#include "app/Build.h"
#include "app/Configs.h"
#include "app/Library.h"
#include "resources/Resources.h"
#include "ui/StyleSheet.h"
#include "ui/WDialog.h"

#include <sqlite3.h>

void Startup::Before() {
  QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  QCoreApplication::setApplicationName(QStringLiteral("Tovimar"));  // names the library folder
  WindowGl();
}

void Startup::WindowGl() {
  // The OpenGL video surface is the only user of OpenGL here. Without it, X windows are
  // made without GLX and the GL driver (tens of MB, a compiler included) is never loaded;
  // turning the surface on then takes effect at the next start.
  if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION") && !StoredGpu())
    qputenv("QT_XCB_GL_INTEGRATION", "none");
}

bool Startup::StoredGpu() {
  const QString file = Library::File();
  if (!QFile::exists(file)) return false;  // opening would not create it, but say so
  sqlite3* db = nullptr;
  bool on = false;
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 1000);
    sqlite3_stmt* row = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT val FROM configs WHERE key = 'vgpu'", -1, &row, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(row) == SQLITE_ROW)
      on = sqlite3_column_int(row, 0) != 0;
    sqlite3_finalize(row);
  }
  sqlite3_close(db);
  return on;
}

int Startup::Fonts() {
  int registered = 0;
  for (const char* file : {":/font/fn.ttf", ":/font/fb.ttf", ":/font/ft.ttf"})
    registered += QFontDatabase::addApplicationFont(QLatin1String(file)) >= 0;
  return registered;
}

int Startup::Run() {
  InitResources();
  Fonts();
  QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
  QApplication::setApplicationName(QStringLiteral("Tovimar"));
  QApplication::setApplicationVersion(QString::fromLatin1(Build::Version));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/skin/icon")));

  QPalette palette = QApplication::palette();
  palette.setBrush(QPalette::Disabled, QPalette::Light, QColor(0, 0, 0, 0));
  QApplication::setPalette(palette);
  qApp->setStyleSheet(StyleSheet::Build());

  if (!Library::Open()) return DbFailure();
  Library::Prepare();

  delete CONFS;
  CONFS = new Configs();
  CONFS->Load();

  if (CONFS->plang.isEmpty()) Language();
  Translate();
  // After the language: the library that held it is the one set aside.
  if (!Library::Kept().isEmpty()) DbDamaged();
  return -1;
}

int Startup::DbFailure() {
  QPointer<WDialog> dialog = new WDialog();
  dialog->Button(QCoreApplication::translate("QObject", "Close APP"))
      ->Message(QCoreApplication::translate("QObject", "DbErr."));
  const int result = dialog->exec();
  delete dialog;
  return result;
}

void Startup::DbDamaged() {
  QPointer<WDialog> dialog = new WDialog();
  // The name on a line of its own: a path does not break well inside a right-to-left
  // sentence.
  dialog->Button(QCoreApplication::translate("WDialog", "Close"))
      ->Message(QStringLiteral("<div>") % QCoreApplication::translate("QObject", "Db Damaged.") %
                QStringLiteral("</div><div dir='ltr'>") %
                QDir::toNativeSeparators(Library::Kept()).toHtmlEscaped() %
                QStringLiteral("</div>"));
  dialog->exec();
  delete dialog;
}

void Startup::Language() {
  const QStringList names = QString::fromLatin1(Languages).split(QLatin1Char('&'));
  if (names.size() == 1) {
    CONFS->Lang(names.first());
    return;
  }
  QPointer<WDialog> dialog = new WDialog();
  // No catalogue is installed yet: English, like the button.
  dialog->title->setText(QStringLiteral("Choose Language"));
  dialog->title->show();
  auto* list = new QListWidget(dialog);
  list->addItems(names);
  delete dialog->layout()->replaceWidget(dialog->body, list);  // the old item is ours
  delete dialog->body;
  dialog->body = list;
  // As tall as its rows (the style sheet sets their height), so the dialog stays compact.
  list->ensurePolished();
  list->setFixedHeight(list->sizeHintForRow(0) * list->count() + 2 * list->frameWidth());

  QString preferred = QString::fromLatin1(DefaultLanguage);
  if (preferred.isEmpty()) preferred = QLocale::languageToString(QLocale::system().language());
  const QList<QListWidgetItem*> match = list->findItems(preferred, Qt::MatchExactly);
  list->setCurrentRow(match.isEmpty() ? 1 : list->row(match.first()));

  // The list dies with the dialog, which a button may delete; keep the choice apart.
  QString chosen = list->currentItem()->text();
  QObject::connect(list, &QListWidget::currentTextChanged, list, [&chosen](const QString& text) {
    if (!text.isEmpty()) chosen = text;
  });
  QPointer<WDialog> guard = dialog;
  dialog->Button(QStringLiteral("Select"), [guard] {
    if (guard) guard->setResult(1);
  });
  dialog->exec();
  delete dialog;
  CONFS->Lang(chosen);
}

void Startup::Translate() {
  const QString lang = CONFS->plang;
  domain = Build::HelpHost() + QString(QStringLiteral("/") + lang).left(3).toLower();
  QCoreApplication::removeTranslator(&translator);
  if (translator.load(QStringLiteral(":/qm/") + lang + QStringLiteral(".qm")))
    QCoreApplication::installTranslator(&translator);
  // Deliver the pending language change now, so that Qt's own direction guess runs before,
  // not after, the direction set here.
  QCoreApplication::sendPostedEvents(qApp, QEvent::LanguageChange);
  CONFS->ltr = QCoreApplication::translate("QObject", "direction") == QLatin1String("ltr");
  QApplication::setLayoutDirection(CONFS->ltr ? Qt::LeftToRight : Qt::RightToLeft);
}
