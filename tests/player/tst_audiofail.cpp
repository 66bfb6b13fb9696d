// An audio output that cannot be opened (no PulseAudio server at the address given)
// ends the playback with exactly one Error(4, open error) and no other error.
#include <QAudio>
#include <QDir>
#include <QTest>

#include "app/Configs.h"
#include "player/Player.h"
#include "tests/harness/TestEnv.h"
#include "tests/player/Rig.h"

class TstAudioFail : public QObject {
  Q_OBJECT

 public:
  explicit TstAudioFail(TestEnv* e) : env(e) {}

 private:
  TestEnv* env;

 private slots:
  void deviceFailure() {
    CONFS = new Configs;
    CONFS->arate = 48000;  // no device: no preferred format to start from
    CONFS->asample = QStringLiteral("Int16");
    const QString clip = Clips::Make(QStringLiteral("v3.mp4"), 3, QStringLiteral("320x180"), 30, 2);
    QVERIFY(!clip.isEmpty());
    const QString folder = env->Scratch();
    QVERIFY(Clips::Library(folder + "/library.db"));
    MediaItem item = Clips::Item(QFileInfo(clip).size());
    QVERIFY(Clips::Wrap(clip, folder + "/" + item.Name(false) + ".qorv"));
    Rig rig;
    rig.d->SetFolder(QDir(folder));
    rig.d->Start(nullptr, item);
    QTRY_COMPARE_WITH_TIMEOUT(rig.error.count(), 1, 30000);
    QCOMPARE(rig.error.at(0).at(0).toInt(), 4);
    QCOMPARE(rig.error.at(0).at(1).toInt(), int(QAudio::OpenError));
    QCOMPARE(rig.error.at(0).at(2).toString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(rig.d->pending.load(), 0, 30000);
    QTest::qWait(500);
    QCOMPARE(rig.error.count(), 1);
    QVERIFY(!rig.d->State().audio);
    QVERIFY(rig.d->stop);
  }
};

int main(int argc, char* argv[]) {
  TestEnv env;
  qputenv("PULSE_SERVER", "unix:/nonexistent/tovimar-no-pulse");
  QCoreApplication app(argc, argv);
  TstAudioFail t(&env);
  return env.Finish(QTest::qExec(&t, argc, argv));
}

#include "tst_audiofail.moc"
