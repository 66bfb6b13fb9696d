// How the player's own widgets show themselves to assistive technology (screen readers
// over AT-SPI): names without direction marks, roles, states and actions of the custom
// rows and buttons through Qt's accessibility interfaces, and a live region that speaks
// what happens in the player. Main thread.
#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QLabel;
class QWidget;

// A widget that describes itself: course rows, items, segment heads, the flat buttons.
// Such a widget is a leaf for assistive technology: its labels are read through its name
// and description, not as children.
class AItem {
 public:
  virtual ~AItem() = default;

  virtual QAccessible::Role AccessRole() const = 0;
  // Name, Description or Value; an empty text falls back to the widget's own.
  virtual QString AccessText(QAccessible::Text t) const = 0;
  // Added to the widget's own state (focusable, focused, invisible...).
  virtual QAccessible::State AccessState() const { return {}; }
  // Action names of QAccessibleActionInterface (pressAction, showMenuAction...).
  virtual QStringList AccessActions() const { return {}; }
  virtual void AccessDo(const QString& action) { Q_UNUSED(action) }
};

namespace Access {

// Installs the interface factory for AItem widgets; once, before the first widget shows.
void Install();
// The text without bidirectional marks and embeddings (LRM, RLM, ALM, LRE...PDI): they
// mean nothing spoken and some readers spell them.
QString Plain(const QString& text);
// setAccessibleName (and the description when not empty), as plain text.
void Name(QWidget* widget, const QString& name, const QString& description = QString());
// Tells assistive technology that a widget's name, description, state or value changed.
void Changed(QWidget* widget, QAccessible::Event event);

// The live region: a label of the main window whose text is the last announcement.
// Announce sets it and raises an alert on it; without a live label it only remembers.
void Live(QLabel* label);
void Announce(const QString& text);
QString Said();  // the last announcement

// A push button outside a dialog: Return and Enter press it as Space does (Qt leaves them
// to the window, where Return switches full screen); with arrows, the arrow keys go on to
// the window (the playback keys) instead of moving the focus among the buttons.
void Press(QAbstractButton* button, bool arrows = false);

// Keyboard lists (course rows, course items): the visible rows of a container in the
// order shown, and moving the focus among them. A row is an AItem widget with the role
// ListItem or TreeItem that takes focus.
QList<QWidget*> Rows(QWidget* container);
// Focuses the row step rows after (1) or before (-1) row within container; false at
// either end.
bool Step(QWidget* container, QWidget* row, int step);

}  // namespace Access
