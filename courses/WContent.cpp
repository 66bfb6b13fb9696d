/*
 * Builds the rows of a course pane: collapsible segments and the media, exam and text items inside
 * them. Expanding a segment has the pane make its missing items and builds its description the
 * first time. Items act through the ItemHost that their window implements, looked up at each use.
 * Marking an item restyles it, shows its description and locks its segment open. Progress comes in
 * through ShowProgress and a menu choice goes out through the host's MarkDone.
 */
#include "courses/WContent.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGestureEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTapAndHoldGesture>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>

#include "app/Configs.h"
#include "courses/CourseModel.h"
#include "courses/ItemHost.h"
#include "courses/RichText.h"
#include "courses/SegmentSource.h"
#include "courses/WProgress.h"
#include "ui/Icon.h"
#include "ui/WDialog.h"

namespace {

const QString LinkColour = QStringLiteral("#FF0");         // links inside descriptions
const QString MarkBackground = QStringLiteral("#223333");  // the current item
const QString MarkText = QStringLiteral("#FFF");
constexpr double Dimmed = 0.3;  // arrow opacity while the segment holds the current item
constexpr double Undimmed = 0.999;

// Header size of a local media file by its version byte (versions above 3 use 184).
qint64 HeaderSize(int version) {
  static constexpr qint64 HZ[] = {186, 184, 186, 184};
  return version >= 0 && version < 4 ? HZ[version] : 184;
}

// Whether a description has anything to show once markup and white space are gone.
bool Visible(const QString& html) {
  // The markup is stripped first, so a description such as "<p> </p>" counts as blank and gets no
  // label.
  static const QRegularExpression spaces(QStringLiteral("\\s"));
  return !RichText::Plain(html).remove(spaces).isEmpty();
}

QLabel* DescLabel(const QString& html, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("desc"));
  label->setTextFormat(Qt::RichText);
  label->setText(html);
  label->setWordWrap(true);
  RichText::Links(label);
  return label;
}

}  // namespace

// Segments.

WSegment::WSegment(const QString& name, const QString& desc, const QString& data, QWidget* parent)
    : WSearch(parent), dataDir(data) {
  searchName = name;
  searchDesc = desc;
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  head = new WSegHead(this, name);
  box->addWidget(head);

  body = new QWidget(this);
  bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 7, 0, 7);
  bodyLayout->setSpacing(0);
  box->addWidget(body);
  // Comes last because it uses both body and head. Collapsing calls neither Fill nor Describe, so
  // building a segment stays cheap.
  SetExpanded(false);
}

void WSegment::Describe() {
  // Set before the blank test, so a description with nothing to show is not examined again at each
  // expansion.
  described = true;
  if (!Visible(searchDesc)) return;
  // Only the description goes through Safe; the style and the div around it are the program's own
  // and set the link colour and line height.
  QLabel* label = DescLabel(QStringLiteral("<style>a {color: ") % LinkColour %
                                QStringLiteral("}</style><div style='line-height: 1.1;'>") %
                                RichText::Safe(searchDesc, dataDir) % QStringLiteral("</div>"),
                            body);
  label->setContentsMargins(15, 0, 15, 7);
  bodyLayout->insertWidget(0, label);  // above any item made before
}

void WSegment::SetExpanded(bool on) {
  // Runs at every expansion, not just the first, so the pane has to cope with a segment whose
  // items are all made. It comes before the body is shown, so the items appear together with it.
  if (on && pane) pane->Fill(this);
  if (on && !described) Describe();
  expanded = on;
  body->setVisible(on);
  head->Expand(on);
}

bool WSegment::Search(const QString& query) {
  bool hit = false;
  // The child's Search stands left of the || on purpose: each item must update its own visibility,
  // and with hit first the items after a match would be skipped.
  for (QObject* o : body->children())
    if (auto* s = qobject_cast<WSearch*>(o)) hit = s->Search(query) || hit;
  // Items without a widget cannot answer for themselves, so the pane looks them up. It is asked
  // only when no made item matched, since one hit is enough to show the segment.
  if (!hit && pane) hit = pane->Unmade(this, query);
  setVisible(hit || query.isEmpty() || searchName.contains(query) || searchDesc.contains(query));
  // The result is false whatever was found; the segment's outcome is its visibility.
  return false;
}

WSegHead::WSegHead(WSegment* s, const QString& name) : QWidget(s), segment(s) {
  setObjectName(QStringLiteral("head"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(15, 15, 15, 0);
  row->setSpacing(0);
  this->name = name;
  setFocusPolicy(Qt::TabFocus);
  // The name is shown as plain text, so markup in it appears as typed. The label holds the elided
  // name and the tooltip the full one.
  auto* label = new QLabel(RichText::Elide(name), this);
  label->setObjectName(QStringLiteral("name"));
  label->setTextFormat(Qt::PlainText);
  label->setToolTip(RichText::Tip(name));
  row->addWidget(label);
  row->addStretch();
  arrow = new QLabel(this);
  // Kept as a member because WContent::Mark changes the opacity whenever an item of this segment
  // becomes or stops being the current one.
  effect = new QGraphicsOpacityEffect(arrow);
  effect->setOpacity(1);
  arrow->setGraphicsEffect(effect);
  row->addWidget(arrow);
  Access::Own(this);  // an interface asked for while it was being built goes
}

void WSegHead::Expand(bool on) {
  arrow->setPixmap(Icon::Get(on ? QStringLiteral("dw") : QStringLiteral("uw")));
}

void WSegHead::mouseReleaseEvent(QMouseEvent* event) {
  // Mark clears clickable while the segment holds the current item, so a click cannot fold that
  // item away.
  if (event->button() != Qt::LeftButton || !clickable) return;
  segment->SetExpanded(!segment->expanded);
}

// Items.

WContent::WContent(int n, const QJsonObject& e, WSegment* s, WExam* x, TYPE t,
                   const QString& dataDir)
    : type(t), exam(x), segment(s), entry(e), number(n) {
  // The id is kept as raw bytes and written back as hex where a file name is needed: "0AFF"
  // becomes the two bytes 0A FF, which File turns into "0aff".
  id = QByteArray::fromHex(e.value(QStringLiteral("_id")).toString().toLatin1());
  setFocusPolicy(Qt::TabFocus);
  const QString name = e.value(QStringLiteral("name")).toString();
  const QString desc = e.value(QStringLiteral("desc")).toString();

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(15, 6, 15, 6);
  box->setSpacing(0);
  auto* line = new QWidget(this);
  line->setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  box->addWidget(line);
  // Kept for ShowProgress, which later inserts the tick by index; the name and the stretch must
  // stay the first two entries of this row.
  titleRow = row;

  // The mark is the first strong character of the text, so the line runs in the direction of the
  // interface language whatever script the name begins with.
  auto* nameLabel = new QLabel(
      RichText::Mark() + RichText::Elide(QString::number(n) + QStringLiteral(". ") + name), line);
  nameLabel->setObjectName(QStringLiteral("name"));
  nameLabel->setTextFormat(Qt::PlainText);
  nameLabel->setToolTip(RichText::Tip(name));
  row->addWidget(nameLabel);
  row->addStretch();
  searchName = name.toLower();

  const QString kind = e.value(QStringLiteral("type")).toString();
  const int seconds = CourseModel::Seconds(e, t);
  // Zero means that there is no duration to show; the row then has no time label at all.
  if (seconds != 0) {
    time = seconds;
    auto* timeLabel = new QLabel(CourseModel::TimeText(seconds), line);
    timeLabel->setObjectName(QStringLiteral("time"));
    timeLabel->setContentsMargins(4, 3, 4, 0);
    row->addWidget(timeLabel);
  }
  auto* icon = new QLabel(line);
  icon->setPixmap(Icon::Get(kind));
  row->addWidget(icon);

  searchDesc = desc.toLower();
  // descLabel stays null for a blank description, so its users test it first. Otherwise it is
  // built hidden and Mark shows it while the item is current.
  if (Visible(desc)) {
    descLabel =
        DescLabel(QStringLiteral("<style>a {color: ") % LinkColour %
                      QStringLiteral("}</style><div style='line-height: 1.1;'>") %
                      RichText::Mark() % RichText::Safe(desc, dataDir) % QStringLiteral("</div>"),
                  this);
    descLabel->setContentsMargins(0, 5, 0, 0);
    descLabel->hide();
    box->addWidget(descLabel);
  }
  Access::Own(this);  // an interface asked for while it was being built goes
}

// Null when the top-level window is not an ItemHost, which is why callers test the result before
// using it.
ItemHost* WContent::Host() const { return dynamic_cast<ItemHost*>(window()); }

bool WContent::Search(const QString& query) {
  const bool hit = query.isEmpty() || searchName.contains(query) || searchDesc.contains(query);
  setVisible(hit);
  return hit;
}

// Unmark the old item before marking another in the same segment: both calls set the head's
// clickable and opacity, and the later one wins. Unmarking leaves the segment expanded.
void WContent::Mark(bool on) {
  marked = on;
  // The type selector WContent also matches derived classes, so one sheet serves media, exams and
  // texts. Left empty, it takes the marking off again.
  QString sheet;
  if (on)
    sheet = QStringLiteral("WContent {background: ") % MarkBackground %
            QStringLiteral("} #name {font-weight: bold} #desc, #time, #name {color: ") % MarkText %
            QStringLiteral("}");
  setStyleSheet(sheet);
  if (descLabel) descLabel->setVisible(on);
  if (!segment) return;
  segment->head->clickable = !on;
  segment->head->effect->setOpacity(on ? Dimmed : Undimmed);
  if (on) segment->SetExpanded(true);
}

void WContent::mouseReleaseEvent(QMouseEvent* event) {
  // Only texts open a menu from here; WMedia handles its mouse releases in event() before they get
  // this far.
  if (event->button() == Qt::RightButton && type == TEXT) {
    ContextMenu(mapToGlobal(event->pos()));
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (ItemHost* host = Host()) host->Start(this);
}

void WContent::ShowProgress(double watched, bool finished) {
  part = watched;
  done = finished;
  // The bar is made at the first progress above zero and then reused. An item that is done but has
  // no part watched gets a tick and no bar.
  if (type == MEDIA && part > 0 && !bar) {
    bar = new WProgress(this);
    // Under the title line, above the description.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, bar);
    bar->setContentsMargins(0, 0, 0, 0);
  }
  if (bar) {
    // Done overrides the part: an item watched to 0.4 and then marked as done shows a full bar,
    // and falls back to 0.4 when the mark is taken off.
    bar->Set(done ? 1.0 : part);
    bar->setVisible(part > 0 || done);
  }
  if (done && !tick) {
    tick = new WTick(this);
    // Index 0 is the name and 1 the stretch, so the tick lands in front of the time and the icon.
    titleRow->insertWidget(2, tick);  // after the name and its stretch
  }
  if (tick) tick->setVisible(done);
}

void WContent::ProgressEntries(QMenu* menu) {
  // Progress belongs to an item of the open course (one the pane made from its model).
  if (type == EXAM || place < 0) return;
  auto* entry = new WAction(done ? QCoreApplication::translate("Progress", "Mark as Not Done")
                                 : QCoreApplication::translate("Progress", "Mark as Done"),
                            menu);
  // The wanted state is fixed when the menu is built, so the entry does what its label says even
  // if done changes while the menu is open.
  const bool now = !done;
  connect(entry, &QAction::triggered, this, [this, now] {
    if (ItemHost* host = Host()) host->MarkDone(this, now);
  });
  menu->addAction(entry);
}

// Media items.

WMedia::WMedia(int n, const QJsonObject& e, WSegment* s, WExam* x, const QDir& folder)
    : WContent(n, e, s, x, MEDIA, folder.absoluteFilePath(QStringLiteral("data"))), dir(folder) {
  audio = e.value(QStringLiteral("type")).toString() == QLatin1String("aud");
  const QJsonArray sizes = e.value(QStringLiteral("size")).toArray();
  const QJsonArray masks = e.value(QStringLiteral("cdn")).toArray();
  // Index 0 describes the ".qorv" file and 1 the "L.qorv" file. An absent entry reads as 0, and a
  // zero size[1] makes Variant stay with index 0.
  for (int i = 0; i < 2; ++i) {
    // Sizes are read as doubles: a file of 2 GiB or more does not fit an int.
    size[i] = std::max<qint64>(0, qint64(sizes.at(i).toDouble()));
    cdn[i] = masks.at(i).toInt();
  }
  name = e.value(QStringLiteral("name")).toString();
  img = e.value(QStringLiteral("img")).toString();
  for (const QJsonValue& v : e.value(QStringLiteral("items")).toArray()) {
    const QJsonObject c = v.toObject();
    chapters.append(
        {c.value(QStringLiteral("name")).toString(), c.value(QStringLiteral("time")).toInt()});
  }
  grabGesture(Qt::TapAndHoldGesture);
}

// Variant 1 needs both the setting and a nonzero size for that file; without loaded settings the
// answer is 0.
int WMedia::Variant() const { return CONFS && CONFS->vlow && size[1] != 0 ? 1 : 0; }

QString WMedia::File(int variant) const {
  return dir.filePath(QString::fromLatin1(id.toHex()) +
                      (variant ? QStringLiteral("L.qorv") : QStringLiteral(".qorv")));
}

bool WMedia::Complete(int variant) const {
  QFile file(File(variant));
  if (!file.open(QIODevice::ReadOnly)) return false;
  char version = 0;
  if (file.read(&version, 1) != 1) return false;
  // The size from the course data excludes the local header, so it is added: a size of 1000 needs
  // 1184 bytes on disk for version byte 1, and 1186 for version 0 or 2. A larger file passes as
  // well.
  return file.size() >= size[variant] + HeaderSize(quint8(version));
}

bool WMedia::AddDownload() {
  ItemHost* host = Host();
  if (!host) return false;
  // The variant is chosen when the download is requested, so flag and size describe the same file
  // under the settings of that moment.
  const int k = Variant();
  return host->AddDownload(id, k == 1, size[k], name);
}

void WMedia::Menu(const QPoint& globalPos) {
  const int k = Variant();
  QMenu menu(this);
  // The two tests are independent: a partly downloaded file gets both entries, a missing one only
  // the download, a complete one only the deletion.
  if (!Complete(k)) {
    auto* add = new WAction(tr("Add to Download List"), &menu);
    connect(add, &QAction::triggered, this, [this] { AddDownload(); });
    menu.addAction(add);
  }
  if (QFileInfo::exists(File(k))) {
    auto* remove = new WAction(tr("Delete File"), &menu);
    connect(remove, &QAction::triggered, this, [this] {
      auto* dialog = new WDialog(this);
      dialog->Button(tr("Cancel"))->Button(tr("Delete File"), [this] {
        if (ItemHost* host = Host()) host->Remove(this);
      });
      // The name is escaped so that characters such as < in it are not read as markup in the
      // message.
      dialog->Message(tr("Delete %1 File?").arg(name.toHtmlEscaped()), true);
    });
    menu.addAction(remove);
  }
  ProgressEntries(&menu);
  menu.exec(globalPos);
}

bool WMedia::event(QEvent* e) {
  // QWidget drops mouse input for a disabled widget in its own event(). This override sees the
  // event earlier, so it has to leave disabled items to the base class itself.
  if (!isEnabled()) return WContent::event(e);
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() == Qt::LeftButton) {
      if (ItemHost* host = Host()) host->Start(this);
    } else if (m->button() == Qt::RightButton) {
      Menu(mapToGlobal(m->localPos().toPoint()));
    }
    // Releases of other buttons are consumed too; none reaches WContent::mouseReleaseEvent while
    // the item is enabled, so a click starts the item once.
    return true;
  }
  if (e->type() == QEvent::Gesture) {
    auto* g = static_cast<QGestureEvent*>(e);
    QGesture* hold = g->gesture(Qt::TapAndHoldGesture);
    // A single hold is delivered in several states, and only the first opens the menu. The hot
    // spot is already in screen coordinates, unlike the mouse position above, which needs mapping.
    if (hold && hold->state() == Qt::GestureStarted) Menu(hold->hotSpot().toPoint());
    return true;
  }
  return WContent::event(e);
}

// Exams and texts.

WExam::WExam(int n, const QJsonObject& e, WSegment* s, WExam* x, bool p, const QString& dataDir)
    : WContent(n, e, s, x, EXAM, dataDir), passed(p) {
  const QJsonObject params = e.value(QStringLiteral("exam")).toObject();
  // The flags are numbers in the course data: any nonzero value sets them, and an absent one reads
  // as 0.
  preq = params.value(QStringLiteral("preq")).toInt() != 0;
  online = params.value(QStringLiteral("online")).toInt() != 0;
  mark = params.value(QStringLiteral("mark")).toInt();
  wait = params.value(QStringLiteral("wait")).toInt();
  time = params.value(QStringLiteral("time")).toInt();  // minutes
  questions = e.value(QStringLiteral("items")).toArray();
  count = questions.size();
}

// A null body means none was supplied, and the entry's own text is used. An empty but non-null
// body is kept as it is.
WText::WText(int n, const QJsonObject& e, WSegment* s, WExam* x, const QString& body,
             const QString& dataDir)
    : WContent(n, e, s, x, TEXT, dataDir),
      text(body.isNull() ? e.value(QStringLiteral("text")).toString() : body) {}

// QMenu::addAction does not take ownership, so callers pass the menu as parent and the entry is
// deleted with it.
WAction::WAction(const QString& text, QObject* parent) : QWidgetAction(parent) {
  setText(text);  // what assistive technology reads; the label is what shows
  auto* label = new QLabel(text);
  setDefaultWidget(label);  // owned by the action
}
