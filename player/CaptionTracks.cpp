/*
 * Holds the open item's caption tracks, decides which one shows and hands its cues to the view.
 * Item replaces the list with the description's files, Texts appends the media file's text
 * streams, and each then runs Pick, which turns the stored choice or the general setting into an
 * index. File tracks get their cues in Load, from disk or after a fetch, while stream tracks
 * collect theirs through Cue as packets are decoded. Choose, reached from the menu and from
 * Toggle, stores the choice, and Show brings view and button in line with it.
 */
#include "player/CaptionTracks.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QVariant>

#include "app/Configs.h"
#include "player/MCaption.h"
#include "ui/Access.h"

namespace {

const QString KeyPrefix = QStringLiteral("psubs.");  // configs row of a course's choice

}  // namespace

CaptionTracks::CaptionTracks(MCaption* v, QAbstractButton* b, QObject* parent)
    : QObject(parent), view(v), button(b) {
  menu = new QMenu(b);
  if (button) {
    button->hide();
    connect(button, &QAbstractButton::clicked, this, &CaptionTracks::Menu);
  }
}

CaptionTracks::~CaptionTracks() = default;

QString CaptionTracks::Stored(const QByteArray& cid) {
  return QString::fromUtf8(Configs::Stored(KeyPrefix + QString::fromLatin1(cid.toHex())));
}

void CaptionTracks::Store(const QByteArray& cid, const QString& choice) {
  if (CONFS) CONFS->Update(KeyPrefix + QString::fromLatin1(cid.toHex()), choice);
}

void CaptionTracks::Item(const QByteArray& course, const QJsonObject& entry, const QDir& folder,
                         Fetch f) {
  Clear();
  cid = course;
  data = folder;
  fetch = std::move(f);
  for (const Captions::Track& t : Captions::Tracks(entry)) {
    auto track = std::make_unique<Track>();
    track->lang = t.lang;
    track->name = t.name;
    track->file = t.file;
    tracks.push_back(std::move(track));
  }
  Pick();
}

void CaptionTracks::Clear() {
  // Disowns fetches still under way: their callbacks compare the number they captured with this
  // one and return when it differs.
  ++item;
  tracks.clear();
  chosen = -1;
  last.clear();
  // The view was given a pointer into the tracks just destroyed, so it must be reset here.
  Show();
}

void CaptionTracks::Texts(const QStringList& langs, const QStringList& titles) {
  for (int i = 0; i < langs.size(); ++i) {
    auto track = std::make_unique<Track>();
    track->lang = langs[i];
    const QString title = titles.value(i).trimmed();
    const QString language =
        langs[i].isEmpty() ? QString() : QLocale(langs[i]).nativeLanguageName();
    track->name = !title.isEmpty()      ? title
                  : !language.isEmpty() ? language
                                        : tr("Track %1").arg(i + 1);
    // The position in langs is the number Cue receives, so it must not be shifted by the file
    // tracks ahead of it.
    track->stream = i;
    track->loaded = true;  // its cues come with the stream
    tracks.push_back(std::move(track));
  }
  // Picks again, since the wanted language may exist only among the streams. Find takes the first
  // match, so a file track wins over a stream with the same key.
  Pick();
}

void CaptionTracks::Cue(int stream, qint64 start, qint64 end, const QString& text) {
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i]->stream != stream) continue;
    const QVector<Captions::Line> lines = Captions::Text(text);
    if (lines.isEmpty()) return;
    // Cues are kept for tracks that are not chosen too, so switching to one shows what was already
    // read.
    tracks[i]->cues.Insert({start, end, lines});
    if (int(i) == chosen) view->Refresh();
    return;
  }
}

int CaptionTracks::Find(const QString& key) const {
  for (size_t i = 0; i < tracks.size(); ++i)
    if (!key.isEmpty() && tracks[i]->Key() == key) return int(i);
  return -1;
}

void CaptionTracks::Pick() {
  QString choice = cid.isEmpty() ? QString() : Stored(cid);
  bool on = true;
  if (choice.isEmpty()) {
    choice = CONFS ? CONFS->psubs : QString();  // the setting: Off (empty) or a language
  } else if (choice.startsWith(QLatin1Char('-'))) {
    // "-en" means off with "en" remembered: nothing is chosen, but last becomes "en" and Toggle
    // returns to that track.
    on = false;
    choice = choice.mid(1);
  }
  last = choice;
  chosen = on ? Find(choice) : -1;
  if (chosen >= 0) Load(chosen);
  Show();
}

void CaptionTracks::Load(int index) {
  Track& t = *tracks[size_t(index)];
  if (t.loaded || t.fetching) return;
  const QString path = data.filePath(t.file);
  QFile file(path);
  if (!file.exists()) {
    if (!fetch) return;
    t.fetching = true;
    const quint64 mine = item;
    fetch(t.file, [this, mine, index] {
      if (mine != item || size_t(index) >= tracks.size()) return;  // another item by now
      tracks[size_t(index)]->fetching = false;
      if (!QFile::exists(data.filePath(tracks[size_t(index)]->file))) return;  // not served
      // The file exists now, so this second call reads it instead of fetching again.
      Load(index);
      if (index == chosen) Show();
    });
    return;
  }
  // Set before the checks below, so a refused or unreadable file stays an empty track and is not
  // tried again.
  t.loaded = true;
  // A file over the limit is refused before it is read.
  if (file.size() > Captions::MaxBytes || !file.open(QIODevice::ReadOnly)) return;
  // The extra byte lets Read notice and refuse a file that grew past the limit after the size
  // check.
  t.cues = Captions::Read(file.read(Captions::MaxBytes + 1)).cues;
}

void CaptionTracks::Choose(int index) {
  if (index >= int(tracks.size())) return;
  chosen = index < 0 ? -1 : index;
  if (chosen >= 0) {
    last = tracks[size_t(chosen)]->Key();
    Load(chosen);
  }
  // Off with nothing remembered is stored as "-", which is not empty and so still overrides the
  // general setting.
  if (!cid.isEmpty()) Store(cid, chosen >= 0 ? last : QLatin1Char('-') + last);
  Show();
}

void CaptionTracks::Toggle() {
  if (tracks.empty()) return;
  if (chosen >= 0) {
    Choose(-1);
    return;
  }
  const int found = Find(last);
  Choose(found >= 0 ? found : 0);
}

QStringList CaptionTracks::Names() const {
  QStringList names;
  for (const auto& t : tracks) names << t->name;
  return names;
}

void CaptionTracks::Menu() {
  if (button) button->setChecked(chosen >= 0);  // a click toggled it; the choice decides
  menu->clear();
  auto* group = new QActionGroup(menu);
  QAction* current = nullptr;
  const QStringList names = QStringList{tr("Off")} + Names();
  for (int i = 0; i < names.size(); ++i) {
    QAction* a = menu->addAction(names[i]);
    a->setCheckable(true);
    // Row 0 is Off, so row i stands for track i - 1 and Off matches a chosen of -1.
    a->setChecked(i - 1 == chosen);
    if (a->isChecked()) current = a;
    group->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { Choose(i - 1); });
  }
  if (!button) return;
  const QSize size = menu->sizeHint();
  menu->popup(button->mapToGlobal(QPoint(0, -size.height())));
  menu->setActiveAction(current);  // the keyboard starts on the track that shows
}

void CaptionTracks::Show() {
  view->Track(chosen >= 0 ? &tracks[size_t(chosen)]->cues : nullptr);
  if (!button) return;
  button->setVisible(!tracks.empty());
  button->setChecked(chosen >= 0);
  // The button says which track shows.
  button->setAccessibleDescription(
      Access::Plain(chosen >= 0 ? tracks[size_t(chosen)]->name : tr("Off")));
  Access::Changed(button, QAccessible::DescriptionChanged);
}
