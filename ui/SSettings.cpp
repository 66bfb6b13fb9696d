/*
 * Builds the settings form top to bottom and ties its controls to CONFS: a handler sets the
 * member, then passes the same key to Update, or leaves both to a setter such as Lang, DlTill or
 * Quality. Starting values go in before the signals are connected, so opening the pane stores
 * nothing for those controls. The night-download rows work the other way round: they are connected
 * first, and restoring the saved hour runs From, which fills the Till list and hands the window to
 * SDownloads. Language and reset open a WDialog whose confirming button ends in Leave.
 */
#include "ui/SSettings.h"

#include <QAudioDeviceInfo>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QUrl>
#include <algorithm>

#include "app/Build.h"
#include "app/Configs.h"
#include "app/Library.h"
#include "app/Startup.h"
#include "downloads/SDownloads.h"
#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/WDialog.h"

namespace {

constexpr int Margin = 15;
constexpr int RowGap = 10;
constexpr int SectionGap = 15;  // pixels above every heading but the first
constexpr int BufferLabelWidth = 70;
constexpr int BufferMin = 1, BufferMax = 99;  // MiB offered
constexpr int QualitySpacing = 25;
// Languages offered for captions (codes as the course descriptions give them).
constexpr const char* CaptionLanguages[] = {"en", "fa", "ar", "ckb", "tr", "de", "fr", "es"};
// Serves as the stored value as well as the first entry, so it must stay untranslated; the
// translated text is passed to Combo separately.
const char* const DefaultDevice = "Default Output Device";
const char* const Realm = "default";  // only these devices are matched by name
const char* const SampleTypes[] = {"Auto", "Float", "Int16", "Int32", "UInt8"};
// Must stay plain decimal digits: the handler turns the entry's text back into a number with
// toInt.
const char* const SampleRates[] = {"48000", "44100", "32000", "24000", "22050",
                                   "16000", "12000", "11025", "8000"};

// The buffer slider's caption, "Buffer 20 MB".
QString BufferCaption(int value) {
  return SSettings::tr("Buffer") + QLatin1Char(' ') + QString::number(value) +
         QStringLiteral(" MB");
}

}  // namespace

SSettings::SSettings(SDownloads* d, QWidget* parent) : WPane(parent), downloads(d) {
  title->setText(tr("Settings"));
  helpButton = new BButton(QStringLiteral("help"), tr("Settings Help"), 18, 30, 0, 0, head);
  row->addWidget(helpButton);
  connect(helpButton, &QPushButton::clicked, this, [] {
    QDesktopServices::openUrl(
        QUrl(QStringLiteral("https://") + domain + QStringLiteral("/player/help/setting")));
  });

  form = new QFormLayout(content);
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  form->setContentsMargins(Margin, Margin, Margin, Margin);
  form->setHorizontalSpacing(Margin);
  form->setVerticalSpacing(RowGap);
  form->setLabelAlignment(Qt::AlignLeft);
  // A field too wide beside its label (the pane has a fixed width) goes under it.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);

  InitGeneral();
  InitDownload();
  InitNetwork();
  InitVideo();
  InitAudio();
  InitActions();
  // The stretching spacer takes the spare height, which keeps the rows together at the top of a
  // tall pane.
  form->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
  // Every field is named by the label of its row (the label is its buddy as well).
  for (int r = 0; r < form->rowCount(); ++r) {
    // Headings, check boxes and buttons span both columns and have no label item, so they are
    // passed over here. The loop has to follow the Init calls because it walks finished rows.
    QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole);
    QLayoutItem* field = form->itemAt(r, QFormLayout::FieldRole);
    auto* caption = label ? qobject_cast<QLabel*>(label->widget()) : nullptr;
    if (caption && field && field->widget()) Access::Name(field->widget(), caption->text());
  }
}

// Adds a heading across both columns. The object name picks the "#sect" rule of the style sheet,
// which draws the line below it.
void SSettings::Section(const QString& text, bool first) {
  auto* label = new QLabel(text, content);
  label->setObjectName(QStringLiteral("sect"));
  label->setContentsMargins(0, first ? 0 : SectionGap, 0, 5);
  form->addRow(label);
}

// Pairs texts and values by position: with entries {"Auto", "48000"} and one shown text, row 0
// displays the translation and row 1 falls back to "48000". The box is returned unconnected, so
// selecting the current value here reaches no handler.
QComboBox* SSettings::Combo(const QStringList& entries, const QString& current,
                            const QStringList& shown) {
  auto* box = new QComboBox(content);
  for (int i = 0; i < entries.size(); ++i) box->addItem(shown.value(i, entries[i]), entries[i]);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  box->setLayoutDirection(Qt::LeftToRight);
  const int at = entries.indexOf(current);
  // A value missing from the list, such as an unplugged device, stays in the configuration until
  // the user picks another entry.
  if (at >= 0) box->setCurrentIndex(at);  // otherwise the first entry, nothing written
  return box;
}

void SSettings::Check(const QString& text, bool value, const std::function<void(bool)>& store) {
  auto* box = new QCheckBox(text, content);
  box->setChecked(value);
  // clicked is not emitted by setChecked, so only a user's toggle reaches store, with the new
  // state as its argument.
  connect(box, &QCheckBox::clicked, this, store);
  form->addRow(box);
}

void SSettings::InitGeneral() {
  Section(tr("General Settings"), true);
  language = Combo(QString::fromLatin1(Startup::Languages).split(QLatin1Char('&')), CONFS->plang);
  // No separate texts were given to Combo, so the visible text is the stored name and can be
  // passed on directly. Connecting after the selection keeps the restart question from appearing
  // when the pane is built.
  connect(language, &QComboBox::currentTextChanged, this, &SSettings::Language);
  form->addRow(tr("Language"), language);
  Check(tr("Continue Playback"), CONFS->pcont, [](bool on) {
    CONFS->pcont = on;
    CONFS->Update(QStringLiteral("pcont"), int(on));
  });
  Check(tr("Pause on Focus Lost"), CONFS->ppause, [](bool on) {
    CONFS->ppause = on;
    CONFS->Update(QStringLiteral("ppause"), int(on));
  });
  Check(QCoreApplication::translate("Progress", "Play Next Automatically"), CONFS->pnext,
        [](bool on) {
          CONFS->pnext = on;
          CONFS->Update(QStringLiteral("pnext"), int(on));
        });
}

void SSettings::InitDownload() {
  Section(tr("Night Download"));
  // "Off" followed by 0 to 23 makes 25 entries, which is why an index is the hour plus one: index
  // 8 is hour 7.
  QStringList hours{tr("Off")};
  for (int h = 0; h < 24; ++h) hours << QString::number(h);
  fromBox = Combo(hours, QString());
  // Stays empty until From or Off fills it, one of which runs before this method ends.
  tillBox = Combo({}, QString());
  form->addRow(tr("From"), fromBox);
  form->addRow(tr("Till"), tillBox);
  auto* warn =
      new QLabel(QStringLiteral("<div>") + tr("Dl Warn.") + QStringLiteral("</div>"), content);
  warn->setWordWrap(true);
  form->addRow(warn);

  connect(fromBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SSettings::From);
  connect(tillBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SSettings::Till);
  // A saved hour gives an index from 1 to 24, never the present 0, so the change signal is certain
  // to fire and run From. Values outside 0 to 23 count as off and are not rewritten.
  if (CONFS->dlfrom >= 0 && CONFS->dlfrom < 24)
    fromBox->setCurrentIndex(CONFS->dlfrom + 1);  // runs From: fills Till, applies the window
  else
    Off(false);
}

// Turns the window off but keeps dltill, so choosing a start hour again brings the former end
// back. store is false while the pane is being built, when there is no new choice to save.
void SSettings::Off(bool store) {
  if (store) {
    CONFS->dlfrom = -1;
    CONFS->Update(QStringLiteral("dlfrom"), -1);
  }
  // Adding an item to an emptied box selects it and would run Till while from still holds the old
  // hour, overwriting the saved end.
  const bool blocked = tillBox->blockSignals(true);
  tillBox->clear();
  tillBox->addItem(tr("Off"));
  tillBox->setEnabled(false);
  tillBox->blockSignals(blocked);
  from = -1;
  downloads->Set(-1, CONFS->dltill);
}

// Refills Till with the hours after the chosen start, up to 24, so the end is always later than
// the start. With start 22 and a saved end of 7, max(7, 23) gives 23 at index 0; with start 1 the
// 7 is kept, at index 7 - 1 - 1 = 5.
void SSettings::From(int index) {
  if (index <= 0) {
    Off(true);
    return;
  }
  const int h = index - 1;
  CONFS->dlfrom = h;
  CONFS->Update(QStringLiteral("dlfrom"), h);
  tillBox->setEnabled(true);
  // Refilling must not run Till. If from were 5, the new hour 10 and the saved end 20, the first
  // item added would make Till store 6, and the line below would then yield 11 in place of 20.
  const bool blocked = tillBox->blockSignals(true);
  tillBox->clear();
  for (int t = h + 1; t <= 24; ++t) tillBox->addItem(QString::number(t));
  const int till = std::max(CONFS->dltill, h + 1);
  // Written even when unchanged, so that the configuration, the list and the download window agree
  // on an end that had to be raised.
  CONFS->DlTill(till);
  tillBox->setCurrentIndex(till - h - 1);
  from = h;
  downloads->Set(h, till);
  tillBox->blockSignals(blocked);
}

void SSettings::Till(int index) {
  // The index is -1 when the box has no selection, and from is -1 while the window is off; neither
  // describes an hour. Otherwise from 22 and index 1 give 24.
  if (from < 0 || index < 0) return;
  const int hour = from + 1 + index;
  CONFS->DlTill(hour);
  downloads->Set(from, hour);
}

void SSettings::InitNetwork() {
  Section(tr("Network Settings"));
  auto* line = new QWidget(content);
  line->setLayoutDirection(Qt::LeftToRight);
  auto* box = new QHBoxLayout(line);
  box->setContentsMargins(0, 0, 0, 0);
  bufferLabel = new QLabel(line);
  // 70 pixels, or what the widest value needs in this font and language.
  bufferLabel->setFixedWidth(
      std::max(BufferLabelWidth,
               bufferLabel->fontMetrics().horizontalAdvance(BufferCaption(BufferMax)) + 4));
  buffer = new QSlider(Qt::Horizontal, line);
  buffer->setRange(BufferMin, BufferMax);
  // The range is set first, so a saved value outside it is clamped for display only: 150 shows as
  // 99 while pcache keeps 150 until the slider moves.
  buffer->setValue(CONFS->pcache);
  // The row has no label item, so the constructor's naming loop cannot name the slider.
  Access::Name(buffer, tr("Buffer"));
  // Called by hand because valueChanged is not connected yet.
  BufferText(buffer->value());
  box->addWidget(bufferLabel);
  box->addWidget(buffer);
  form->addRow(line);
  const auto store = [this] {
    CONFS->pcache = buffer->value();
    CONFS->Update(QStringLiteral("pcache"), CONFS->pcache);
  };
  // A drag is stored when it ends; the wheel, the keys and a click on the groove move the
  // slider without one and are stored at once.
  connect(buffer, &QSlider::valueChanged, this, [this, store](int value) {
    BufferText(value);
    if (!buffer->isSliderDown()) store();
  });
  connect(buffer, &QSlider::sliderReleased, this, store);
  Check(tr("Download Low Complexity File"), CONFS->vlow, [](bool on) {
    CONFS->vlow = on;
    CONFS->Update(QStringLiteral("vlow"), int(on));
  });
}

void SSettings::BufferText(int value) {
  bufferLabel->setText(BufferCaption(value));
  // The slider's value is read with its unit ("20 MB").
  buffer->setAccessibleDescription(BufferCaption(value));
}

void SSettings::InitVideo() {
  Section(tr("Video Settings"));
  Check(tr("Render Video Using GPU"), CONFS->vgpu, [](bool on) {
    CONFS->vgpu = on;
    CONFS->Update(QStringLiteral("vgpu"), int(on));
  });
  // Radio buttons with the same parent exclude one another, so this group is what keeps a single
  // quality selected.
  auto* group = new QGroupBox(content);
  group->setFlat(true);
  auto* box = new QHBoxLayout(group);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(QualitySpacing);
  const QString names[] = {tr("High"), tr("Medium"), tr("Low")};
  for (int level = 1; level <= 3; ++level) {
    auto* radio = new QRadioButton(names[level - 1], group);
    // Levels run from 1 (High) to 3 (Low); any other stored value leaves all three unchecked.
    radio->setChecked(CONFS->vquality == level);
    connect(radio, &QRadioButton::clicked, this, [level](bool checked) {
      if (checked) CONFS->Quality(level);
    });
    box->addWidget(radio);
  }
  box->addStretch();
  form->addRow(tr("Quality"), group);

  // The caption track chosen for a course that has no choice of its own: Off or a
  // language, stored as its code; the names are the languages' own.
  QStringList codes{QString()}, languages{tr("Off")};
  for (const char* code : CaptionLanguages) {
    // Both lists must grow in step, since Combo matches them by position and the handler stores
    // the code, not the language name.
    codes << QString::fromLatin1(code);
    languages << QLocale(QString::fromLatin1(code)).nativeLanguageName();
  }
  QComboBox* caption = Combo(codes, CONFS->psubs, languages);
  caption->setObjectName(QStringLiteral("captions"));
  connect(caption, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [caption](int index) {
    CONFS->psubs = caption->itemData(index).toString();
    CONFS->Update(QStringLiteral("psubs"), CONFS->psubs);
  });
  form->addRow(tr("Caption Language"), caption);
}

void SSettings::InitAudio() {
  Section(tr("Audio Settings"));
  // The stored values stay as they are ("Default Output Device", "Auto"); only what the
  // lists show of them is translated.
  QStringList devices{QString::fromLatin1(DefaultDevice)};
  for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
    if (info.realm() == QLatin1String(Realm)) devices << info.deviceName();
  device = Combo(devices, CONFS->adevice, {tr("Default Output Device")});
  // Keeps a long device name from setting the box's width and stretching the form.
  device->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  connect(device, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
    CONFS->adevice = device->itemData(index).toString();
    CONFS->Update(QStringLiteral("adevice"), CONFS->adevice);
  });
  form->addRow(tr("Device"), device);

  QStringList types;
  for (const char* t : SampleTypes) types << QString::fromLatin1(t);
  sampleType = Combo(types, CONFS->asample, {tr("Auto")});
  connect(sampleType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
    CONFS->asample = sampleType->itemData(index).toString();
    CONFS->Update(QStringLiteral("asample"), CONFS->asample);
  });
  form->addRow(tr("Sample Type"), sampleType);

  QStringList rates{QStringLiteral("Auto")};
  for (const char* r : SampleRates) rates << QString::fromLatin1(r);
  // An arate of 0 stands for "Auto" and 44100 selects the entry "44100". A rate not in the list
  // shows as "Auto" but stays stored.
  sampleRate =
      Combo(rates, CONFS->arate ? QString::number(CONFS->arate) : rates.first(), {tr("Auto")});
  connect(sampleRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
    // Only row 0 is translated, so the text of later rows still parses: index 2 reads "44100".
    CONFS->arate = index <= 0 ? 0 : sampleRate->itemText(index).toInt();
    CONFS->Update(QStringLiteral("arate"), CONFS->arate);
  });
  form->addRow(tr("Sample Rate"), sampleRate);

  Check(tr("Mono Audio"), CONFS->amono != 0, [](bool on) {
    CONFS->amono = on ? 1 : 0;
    CONFS->Update(QStringLiteral("amono"), CONFS->amono);
  });
  Check(tr("Amplify Audio"), CONFS->aamp != 0, [](bool on) {
    CONFS->aamp = on ? 1 : 0;
    CONFS->Update(QStringLiteral("aamp"), CONFS->aamp);
  });
}

void SSettings::InitActions() {
  resetButton = new QPushButton(tr("Reset Database"), content);
  resetButton->setObjectName(QStringLiteral("reset"));
  resetButton->setFlat(true);
  resetButton->setCursor(Qt::PointingHandCursor);
  connect(resetButton, &QPushButton::clicked, this, &SSettings::AskReset);
  form->addRow(resetButton);
}

// The name is stored before the question is asked, so "Later" only closes the dialog and keeps the
// choice. Message comes last in the chain because it opens the dialog; that does not block, and a
// restart runs from the button's click.
void SSettings::Language(const QString& name) {
  CONFS->Lang(name);
  dialog = new WDialog(this);
  dialog->Button(tr("Later"))
      ->Button(tr("Restart"), [this] { Leave(int(Library::Leave::Restart)); })
      ->Message(tr("Language Change Restart."), true);
}

void SSettings::AskReset() {
  dialog = new WDialog(this);
  dialog->Button(tr("Cancel"))
      ->Button(tr("Reset DB"), [this] { Leave(int(Library::Leave::Reset)); })
      ->Message(tr("Reset Database?"), true);
}

// The request is made before closing so that it is already in place when the window goes. A window
// still visible after close() has refused, and the request is withdrawn; otherwise a later
// ordinary close would restart or reset. action is a Library::Leave value passed as an int, which
// keeps that type out of the header.
void SSettings::Leave(int action) {
  Library::Request(Library::Leave(action));
  QWidget* top = window();
  top->close();
  // A refused close (an exam runs) keeps the program as it is.
  if (top->isVisible()) Library::Request(Library::Leave::None);
}
