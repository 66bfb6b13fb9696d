// The settings pane on the real library: every row writes its key at once, the night
// download rows drive the download list's window, the buffer label, the device list, and
// the language and reset questions, which leave through the window's close path.
#include <QApplication>
#include <QAudioDeviceInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSqlQuery>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

#include "downloads/SDownloads.h"
#include "tests/harness/AccessCheck.h"
#include "tests/harness/TestEnv.h"
#include "tests/ui/tst_window_fixture.h"
#include "ui/SSettings.h"
#include "ui/WDialog.h"

namespace {

void Store(const QString& key, const QString& value) {
  QSqlQuery q;
  q.prepare(QStringLiteral("REPLACE INTO configs (key, val) VALUES (?, ?)"));
  q.addBindValue(key);
  q.addBindValue(value.toUtf8());
  q.exec();
}

void Forget(const QString& key) {
  QSqlQuery q;
  q.prepare(QStringLiteral("DELETE FROM configs WHERE key = ?"));
  q.addBindValue(key);
  q.exec();
}

QStringList Entries(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

}  // namespace

class TstSettings : public QObject {
  Q_OBJECT

  // The window the pane lives in, the download list it drives, and the pane itself; built
  // from the stored configuration as the program builds them.
  std::unique_ptr<QWidget> top;
  SDownloads* downloads = nullptr;
  SSettings* pane = nullptr;

  void Build() {
    top.reset();
    delete CONFS;
    CONFS = new Configs;
    CONFS->Load();
    CONFS->ltr = true;
    top = std::make_unique<QWidget>();
    auto* box = new QVBoxLayout(top.get());
    downloads = new SDownloads(top.get());
    pane = new SSettings(downloads, top.get());
    box->addWidget(downloads);
    box->addWidget(pane);
    top->resize(350, 700);
    top->show();
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(top.get()));
  }
  // The check box with that text.
  QCheckBox* Check(const QString& text) {
    for (QCheckBox* box : pane->content->findChildren<QCheckBox*>()) {
      if (box->text() != text) continue;
      return box;
    }
    return nullptr;
  }
  WDialog* Dialog() {
    for (int i = 0; i < 200 && !(pane->dialog && pane->dialog->isVisible()); ++i) QTest::qWait(50);
    return pane->dialog;
  }
  QPushButton* Button(WDialog* dialog, const QString& text) {
    for (QPushButton* b : dialog->buttons->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  static QString Message(WDialog* dialog) { return static_cast<QLabel*>(dialog->body)->text(); }

 private slots:
  void init() {
    for (const char* key : {"dlfrom", "dltill", "pcache", "arate", "asample", "adevice", "plang"})
      Forget(key);
  }
  void cleanup() {
    if (pane && pane->dialog) pane->dialog->close();
    top.reset();
    Library::Request(Library::Leave::None);
  }

  // The six sections in order, with their headings.
  void sections() {
    Build();
    QStringList headings;
    for (QLabel* l : pane->content->findChildren<QLabel*>())
      if (l->objectName() == "sect") headings << l->text();
    QCOMPARE(headings, (QStringList{"General Settings", "Scheduled Downloads", "Network Settings",
                                    "Video Settings", "Audio Settings"}));
    QCOMPARE(pane->resetButton->objectName(), QString("reset"));
    QCOMPARE(pane->resetButton->text(), QString("Reset the App"));
    QCOMPARE(pane->title->text(), QString("Settings"));
  }

  // From picks the window; Till follows it; the download list gets the window at once.
  void nightDownload_data() {
    QTest::addColumn<QString>("storedTill");
    QTest::addColumn<int>("from");
    QTest::addColumn<QStringList>("tills");
    QTest::addColumn<int>("till");
    QTest::newRow("From 22 with till 6") << "6" << 22 << QStringList{"23", "24"} << 23;
    QTest::newRow("From 23") << "24" << 23 << QStringList{"24"} << 24;
    QTest::newRow("From 3 with till 5")
        << "5" << 3 << QStringList{"4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14",
                                   "15", "16", "17", "18", "19", "20", "21", "22", "23", "24"}
        << 5;
    QTest::newRow("From 0 with no till") << "" << 0 << QStringList() << 1;
  }
  void nightDownload() {
    QFETCH(QString, storedTill);
    QFETCH(int, from);
    QFETCH(QStringList, tills);
    QFETCH(int, till);
    if (!storedTill.isEmpty()) Store("dltill", storedTill);
    Build();
    QVERIFY(!pane->tillBox->isEnabled());
    QVERIFY(!downloads->off->isHidden());
    QCOMPARE(StoredConfig("dlfrom"), QString());  // "Off" at start writes nothing
    pane->fromBox->setCurrentIndex(from + 1);
    QCOMPARE(StoredConfig("dlfrom"), QString::number(from));
    QVERIFY(pane->tillBox->isEnabled());
    if (!tills.isEmpty()) QCOMPARE(Entries(pane->tillBox), tills);
    QCOMPARE(pane->tillBox->currentText(), QString::number(till));
    QCOMPARE(StoredConfig("dltill"), QString::number(till));
    QCOMPARE(downloads->from, from);
    QCOMPARE(downloads->till, till);
    QVERIFY(downloads->off->isHidden());
    QVERIFY(!downloads->pauseButton->isHidden());
    QVERIFY(downloads->timer.isActive());

    // Till alone moves the end of the window.
    if (pane->tillBox->count() > 1) {
      pane->tillBox->setCurrentIndex(pane->tillBox->count() - 1);
      QCOMPARE(StoredConfig("dltill"), QString("24"));
      QCOMPARE(downloads->till, 24);
      QCOMPARE(downloads->from, from);
    }

    // "Off" keeps the stored till.
    const QString keptTill = StoredConfig("dltill");
    pane->fromBox->setCurrentIndex(0);
    QCOMPARE(StoredConfig("dlfrom"), QString("-1"));
    QCOMPARE(StoredConfig("dltill"), keptTill);
    QVERIFY(!pane->tillBox->isEnabled());
    QCOMPARE(pane->tillBox->currentText(), QString("Off"));
    QCOMPARE(downloads->from, -1);
    QVERIFY(!downloads->off->isHidden());
    QVERIFY(downloads->pauseButton->isHidden());
    QVERIFY(!downloads->timer.isActive());
  }

  // The stored window is applied when the pane is built; a till too small is raised.
  void storedWindow() {
    Store("dlfrom", "4");
    Store("dltill", "2");
    Build();
    QCOMPARE(pane->fromBox->currentText(), QString("4"));
    QCOMPARE(pane->tillBox->currentText(), QString("5"));
    QCOMPARE(StoredConfig("dltill"), QString("5"));
    QCOMPARE(downloads->from, 4);
    QCOMPARE(downloads->till, 5);
    QVERIFY(downloads->off->isHidden());
  }

  // Every check box writes its key when clicked.
  void checks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("pcont") << "Resume Where You Left Off"
                           << "pcont";
    QTest::newRow("ppause") << "Pause and Resume on Window Focus"
                            << "ppause";
    QTest::newRow("pnext") << "Play Next Automatically"
                           << "pnext";
    QTest::newRow("vlow") << "Download Low-Complexity Files"
                          << "vlow";
    QTest::newRow("vgpu") << "Render Video Using GPU"
                          << "vgpu";
    QTest::newRow("amono") << "Mono Audio"
                           << "amono";
    QTest::newRow("aamp") << "Amplify Audio"
                          << "aamp";
  }
  void checks() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    Build();
    QCheckBox* box = Check(text);
    QVERIFY(box);
    const bool was = box->isChecked();
    box->click();
    QCOMPARE(box->isChecked(), !was);
    QCOMPARE(StoredConfig(key), was ? QString("0") : QString("1"));
    Build();  // read back from the library
    QCOMPARE(Check(text)->isChecked(), !was);
    Check(text)->click();
    QCOMPARE(StoredConfig(key), was ? QString("1") : QString("0"));
  }

  // Combo rows store their entry (Sample Rate "Auto" as 0).
  void combos_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::newRow("rate 8000") << "rate"
                               << "8000"
                               << "arate"
                               << "8000";
    QTest::newRow("rate Auto") << "rate"
                               << "Auto"
                               << "arate"
                               << "0";
    QTest::newRow("type Int16") << "type"
                                << "Int16"
                                << "asample"
                                << "Int16";
    QTest::newRow("type Auto") << "type"
                               << "Auto"
                               << "asample"
                               << "Auto";
  }
  void combos() {
    QFETCH(QString, row);
    QFETCH(QString, entry);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    Store("arate", "44100");
    Store("asample", "Float");
    Build();
    QCOMPARE(pane->sampleRate->currentText(), QString("44100"));
    QCOMPARE(pane->sampleType->currentText(), QString("Float"));
    QComboBox* box = row == "rate" ? pane->sampleRate : pane->sampleType;
    box->setCurrentText(entry);
    QCOMPARE(StoredConfig(key), stored);
    if (row == "rate") QCOMPARE(CONFS->arate, stored.toInt());
  }

  // A stored value that is not among the entries leaves the first entry and writes nothing.
  void unknownValues() {
    Store("asample", "Int24");
    Store("adevice", "No Such Device");
    Store("plang", "Klingon");
    Build();
    QCOMPARE(pane->sampleType->currentIndex(), 0);
    QCOMPARE(pane->device->currentIndex(), 0);
    QCOMPARE(pane->language->currentIndex(), 0);
    QCOMPARE(StoredConfig("asample"), QString("Int24"));
    QCOMPARE(StoredConfig("adevice"), QString("No Such Device"));
    QCOMPARE(pane->dialog, nullptr);
  }

  // The device list: the default entry, then every output of the realm "default".
  void devices() {
    Build();
    QStringList expect{"System Default"};
    for (const QAudioDeviceInfo& d : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
      if (d.realm() == "default") expect << d.deviceName();
    QCOMPARE(Entries(pane->device), expect);
    QCOMPARE(pane->device->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (expect.size() > 1) {
      pane->device->setCurrentIndex(1);
      QCOMPARE(StoredConfig("adevice"), expect.at(1));
      QCOMPARE(CONFS->adevice, expect.at(1));
    }
  }

  // The default device and "Auto" show in the interface language and are stored as they
  // always were.
  void storedUntranslated() {
    QTranslator farsi;
    QVERIFY(farsi.load(QStringLiteral(":/qm/Farsi")));
    QCoreApplication::installTranslator(&farsi);
    const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&farsi); });
    Store("asample", "Float");
    Store("arate", "8000");
    Store("adevice", "Some Device");
    Build();
    QCOMPARE(pane->sampleType->itemText(0), QStringLiteral("خودکار"));
    QCOMPARE(pane->sampleRate->itemText(0), QStringLiteral("خودکار"));
    QCOMPARE(pane->device->itemText(0), QStringLiteral("خروجی پیش‌فرض سیستم"));
    pane->sampleType->setCurrentIndex(0);
    QCOMPARE(StoredConfig("asample"), QString("Auto"));
    QCOMPARE(CONFS->asample, QString("Auto"));
    pane->sampleRate->setCurrentIndex(0);
    QCOMPARE(StoredConfig("arate"), QString("0"));
    if (pane->device->count() > 1) {
      pane->device->setCurrentIndex(1);
      pane->device->setCurrentIndex(0);
      QCOMPARE(StoredConfig("adevice"), QString("Default Output Device"));
      QCOMPARE(CONFS->adevice, QString("Default Output Device"));
    }
    // Read back: the stored values select the translated entries.
    Build();
    QCOMPARE(pane->sampleType->currentIndex(), 0);
    QCOMPARE(pane->device->currentIndex(), 0);
  }

  // The label follows the slider; the key is written at the release only.
  void buffer() {
    Store("pcache", "2");
    Build();
    QCOMPARE(pane->bufferLabel->text(), QString("Buffer 2 MB"));
    pane->buffer->setSliderDown(true);
    pane->buffer->setValue(7);
    QCOMPARE(pane->bufferLabel->text(), QString("Buffer 7 MB"));
    QCOMPARE(StoredConfig("pcache"), QString("2"));
    pane->buffer->setValue(12);
    QCOMPARE(pane->bufferLabel->text(), QString("Buffer 12 MB"));
    pane->buffer->setSliderDown(false);  // released
    QCOMPARE(StoredConfig("pcache"), QString("12"));
    QCOMPARE(CONFS->pcache, 12);
  }

  // The slider moved without a drag (the wheel, the keys, a click on the groove) is stored
  // at once, as a drag is at its release.
  void bufferWithoutDrag_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("wheel") << "wheel";
    QTest::newRow("key") << "key";
    QTest::newRow("groove") << "groove";
  }
  void bufferWithoutDrag() {
    QFETCH(QString, how);
    Store("pcache", "2");
    Build();
    QSlider* slider = pane->buffer;
    QVERIFY(QTest::qWaitForWindowExposed(slider->window()));
    slider->ensurePolished();
    if (how == "wheel") {
      const QPoint at = slider->rect().center();
      QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(slider, &wheel);
    } else if (how == "key") {
      slider->setFocus();
      QTest::keyClick(slider, Qt::Key_PageUp);
    } else {
      // Far from the handle, which sits at the low end.
      QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                        QPoint(slider->width() - 3, slider->height() / 2));
    }
    const int value = slider->value();
    QVERIFY(value > 2);
    QVERIFY(!slider->isSliderDown());
    QCOMPARE(pane->bufferLabel->text(), QStringLiteral("Buffer %1 MB").arg(value));
    QCOMPARE(StoredConfig("pcache"), QString::number(value));
    QCOMPARE(CONFS->pcache, value);
  }

  // A quality button clicked into the checked state writes its level.
  void quality() {
    Build();
    QRadioButton* low = nullptr;
    for (QRadioButton* r : pane->content->findChildren<QRadioButton*>())
      if (r->text() == "Low") low = r;
    QVERIFY(low);
    low->click();
    QCOMPARE(StoredConfig("vquality"), QString("3"));
    QCOMPARE(CONFS->vquality, 3);
  }

  // A new language is stored at once; the question reads in English; "Later" stays,
  // "Restart" leaves through the window's close and asks for a new instance after it.
  void language_data() {
    QTest::addColumn<bool>("restart");
    QTest::newRow("later") << false;
    QTest::newRow("restart") << true;
  }
  void language() {
    QFETCH(bool, restart);
    Store("plang", "English");
    Build();
    pane->language->setCurrentText("Farsi");
    QCOMPARE(StoredConfig("plang"), QString("Farsi"));
    WDialog* dialog = Dialog();
    QVERIFY(dialog);
    QVERIFY(Message(dialog).contains("The new language takes effect when the app restarts"));
    QVERIFY(Button(dialog, "Later"));
    QPushButton* go = Button(dialog, restart ? "Restart" : "Later");
    QVERIFY(go);
    QTest::mouseClick(go, Qt::LeftButton);
    QTRY_VERIFY(!pane->dialog);
    QCOMPARE(top->isVisible(), !restart);
    QCOMPARE(Library::Requested(), restart ? Library::Leave::Restart : Library::Leave::None);
  }

  // The reset question: "Cancel" changes nothing; "Reset" leaves through the window's close
  // and asks for the library to be reset after it. Its buttons answer the mouse, and Return
  // on the one the keyboard reached; Escape only closes the question. For assistive
  // technology the message is the dialog's description and the buttons are named.
  void reset_data() {
    QTest::addColumn<QString>("press");  // the button, or "Escape"
    QTest::addColumn<bool>("keys");
    QTest::newRow("cancelled") << "Cancel" << false;
    QTest::newRow("confirmed") << "Reset" << false;
    QTest::newRow("cancelled by Return") << "Cancel" << true;
    QTest::newRow("confirmed by Return") << "Reset" << true;
    QTest::newRow("Escape") << "Escape" << true;
  }
  void reset() {
    QFETCH(QString, press);
    QFETCH(bool, keys);
    const bool confirm = press == "Reset";
    Build();
    pane->resetButton->click();
    WDialog* dialog = Dialog();
    QVERIFY(dialog);
    QVERIFY(Message(dialog).contains("Resetting the app removes all registered courses"));
    QVERIFY(AccessCheck::Description(dialog).startsWith("Resetting the app removes all"));
    QVERIFY2(AccessCheck::Faults(dialog).isEmpty(),
             qPrintable(AccessCheck::Faults(dialog).join('\n')));
    QVERIFY(Button(dialog, "Cancel"));
    QCOMPARE(AccessCheck::Name(Button(dialog, "Cancel")), QString("Cancel"));
    if (keys) {
      QApplication::setActiveWindow(dialog);
      QVERIFY(QTest::qWaitForWindowActive(dialog));
      QVERIFY(dialog->focusWidget());  // the dialog gives the focus to its first button
    }
    if (press == "Escape") {
      QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
      QTRY_VERIFY(!dialog->isVisible());
    } else {
      QPushButton* go = Button(dialog, press);
      QVERIFY(go);
      if (keys) {
        for (int i = 0; i < 4 && dialog->focusWidget() != go; ++i)
          QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(go));
        QTest::keyClick(go, Qt::Key_Return);
      } else {
        QTest::mouseClick(go, Qt::LeftButton);
      }
      QTRY_VERIFY(!pane->dialog);
    }
    QCOMPARE(top->isVisible(), !confirm);
    QCOMPARE(Library::Requested(), confirm ? Library::Leave::Reset : Library::Leave::None);
    QVERIFY(QFile::exists(Library::File()));  // only the program's end deletes it
  }

  // Every control of the pane is named in the interface language by its label, with its
  // role; the toggles say whether they are on; Tab meets them in the order shown.
  void accessible_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    const auto tr = [](const char* text) { return QCoreApplication::translate("SSettings", text); };
    QTest::newRow("language") << "language" << int(QAccessible::ComboBox) << tr("Language");
    QTest::newRow("from") << "from" << int(QAccessible::ComboBox) << tr("From");
    QTest::newRow("till") << "till" << int(QAccessible::ComboBox) << tr("Till");
    QTest::newRow("buffer") << "buffer" << int(QAccessible::Slider) << tr("Buffer");
    QTest::newRow("captions") << "captions" << int(QAccessible::ComboBox) << tr("Caption Language");
    QTest::newRow("device") << "device" << int(QAccessible::ComboBox) << tr("Device");
    QTest::newRow("sample type") << "type" << int(QAccessible::ComboBox) << tr("Sample Type");
    QTest::newRow("sample rate") << "rate" << int(QAccessible::ComboBox) << tr("Sample Rate");
    QTest::newRow("quality") << "quality" << int(QAccessible::Grouping) << tr("Quality");
    QTest::newRow("a check box") << "mono" << int(QAccessible::CheckBox) << tr("Mono Audio");
    QTest::newRow("reset") << "reset" << int(QAccessible::Button) << tr("Reset Database");
    QTest::newRow("help") << "help" << int(QAccessible::Button) << tr("Settings Help");
  }
  void accessible() {
    QFETCH(QString, which);
    QFETCH(int, role);
    QFETCH(QString, name);
    Store("amono", "1");
    Build();
    const QHash<QString, QWidget*> controls{
        {"language", pane->language},
        {"from", pane->fromBox},
        {"till", pane->tillBox},
        {"buffer", pane->buffer},
        {"captions", pane->content->findChild<QComboBox*>("captions")},
        {"device", pane->device},
        {"type", pane->sampleType},
        {"rate", pane->sampleRate},
        {"quality", pane->content->findChild<QGroupBox*>()},
        {"mono", Check(QCoreApplication::translate("SSettings", "Mono Audio"))},
        {"reset", pane->resetButton},
        {"help", pane->helpButton}};
    QWidget* control = controls.value(which);
    QVERIFY(control);
    QCOMPARE(int(AccessCheck::Role(control)), role);
    // A list box is named by its label through the labelled-by relation (its own name is
    // the entry chosen, as the bridge gives it on this system).
    QCOMPARE(
        role == QAccessible::ComboBox ? AccessCheck::Label(control) : AccessCheck::Name(control),
        name);
    if (which == "mono") QVERIFY(AccessCheck::Of(control)->state().checked);
    QVERIFY2(AccessCheck::Faults(pane).isEmpty(), qPrintable(AccessCheck::Faults(pane).join('\n')));
    // Tab walks the content from top to bottom.
    top->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(top.get()));
    pane->language->setFocus(Qt::TabFocusReason);
    int y = -1;
    for (int i = 0; i < 40; ++i) {
      QWidget* at = QApplication::focusWidget();
      if (!pane->content->isAncestorOf(at)) break;
      const int here = at->mapTo(pane->content, QPoint(0, 0)).y();
      QVERIFY2(here >= y, qPrintable(at->metaObject()->className()));
      y = here;
      QTest::keyClick(at, Qt::Key_Tab);
    }
    QVERIFY(y >= pane->resetButton->mapTo(pane->content, QPoint(0, 0)).y());
  }
};

int main(int argc, char* argv[]) {
  TestEnv env;
  QApplication app(argc, argv);
  PrepareShell(app);
  QTranslator english;
  if (!InstallEnglish(app, english)) return 1;
  TstSettings test;
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_settings.moc"
