// What assistive technology reads of a widget tree: the interfaces Qt gives for it, and the
// faults a screen-reader user would meet (a control without a name or a role, a name with
// direction marks). Header only; widgets tests.
#pragma once

#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace AccessCheck {

inline QAccessibleInterface* Of(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}
inline QString Name(QObject* object) {
  QAccessibleInterface* i = Of(object);
  return i ? i->text(QAccessible::Name) : QString();
}
inline QString Description(QObject* object) {
  QAccessibleInterface* i = Of(object);
  return i ? i->text(QAccessible::Description) : QString();
}
// The name of the label that labels object (its buddy), empty when none does.
inline QString Label(QObject* object) {
  QAccessibleInterface* i = Of(object);
  if (!i) return QString();
  for (const auto& relation : i->relations(QAccessible::Label))
    if (relation.first) return relation.first->text(QAccessible::Name);
  return QString();
}
inline QAccessible::Role Role(QObject* object) {
  QAccessibleInterface* i = Of(object);
  return i ? i->role() : QAccessible::NoRole;
}

inline bool HasMarks(const QString& text) {
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if (u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
        (u >= 0x2066 && u <= 0x2069))
      return true;
  }
  return false;
}

// The visible interfaces under root that take focus or can be acted on and lack a name or
// a role, or whose name carries direction marks; each as "role 'name' (class)".
inline QStringList Faults(QWidget* root) {
  QStringList faults;
  QList<QAccessibleInterface*> open{Of(root)};
  while (!open.isEmpty()) {
    QAccessibleInterface* i = open.takeFirst();
    if (!i || !i->isValid()) continue;
    const QAccessible::State s = i->state();
    if (s.invisible) continue;
    for (int k = 0; k < i->childCount(); ++k) open << i->child(k);
    const auto* actions = i->actionInterface();
    const bool actionable = actions && !actions->actionNames().isEmpty();
    if (!s.focusable && !actionable) continue;
    const QString name = i->text(QAccessible::Name);
    if (name.trimmed().isEmpty() || HasMarks(name) || i->role() == QAccessible::NoRole)
      faults << QStringLiteral("%1 '%2' (%3)")
                    .arg(int(i->role()))
                    .arg(name, i->object() ? i->object()->metaObject()->className() : "?");
  }
  return faults;
}

}  // namespace AccessCheck
