// How the player's own widgets show themselves to assistive technology (screen readers
// over AT-SPI): names without direction marks, roles, states and actions of the custom
// rows and buttons through Qt's accessibility interfaces, and a live region that speaks
// what happens in the player. Main thread.
#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QWidget;

// A widget that describes itself: course rows, items, segment heads, the flat buttons. Its
// class needs Q_OBJECT: Qt asks for an interface by class name, most derived first.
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
// Called at the end of an AItem widget's constructor: an interface made for it while it
// was still being built (by the bridge, for the events of a plain widget) is replaced.
void Own(QWidget* widget);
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

// Whether the last input of the application came from the keyboard (a key press after
// the last mouse press): panes that open then take the focus, as a keyboard user expects.
bool Keyboard();

// Keyboard lists (course rows, course items). A row is an AItem widget with the role
// ListItem or TreeItem that takes focus; its list is the widget of the scroll area that
// holds it. The visible rows of a container in the order shown:
QList<QWidget*> Rows(QWidget* container);
QWidget* Container(QWidget* row);
// Focuses the row step rows after (1) or before (-1) row in its list; false at either end.
bool Step(QWidget* row, int step);
// The keys every row shares: Up and Down, Home and End, Page Up and Page Down move the
// focus; true when the key was one of them.
bool RowKey(QWidget* row, const QKeyEvent* event);
// The menu keys: the menu key and Shift+F10.
bool MenuKey(const QKeyEvent* event);
// A row or control that took the focus is scrolled into view; a row is remembered as its
// list's tab stop.
void Reveal(QWidget* widget);

// The window's tab stops in order: each group's focusable, visible, enabled widgets in
// the order their layouts show them (children outside a layout after), leaving out the
// subtrees in skip; a list counts once (its focused row, else the row focused last, else
// its first row).
QList<QWidget*> Stops(const QList<QWidget*>& groups, const QList<QWidget*>& skip, QWidget* focused);

}  // namespace Access
