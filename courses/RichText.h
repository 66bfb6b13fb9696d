// Rich text that comes from the course server (descriptions, text bodies) before a label or
// a viewer shows it: the only local files it may load are the course's own images, and its
// links open only web and mail addresses. Main thread.
#pragma once

#include <QString>
#include <Qt>

class QLabel;

namespace RichText {

// html unchanged when every local file it refers to (images, backgrounds) lies inside
// dataDir; otherwise the same text with those references taken out. An empty dataDir
// allows no local file.
QString Safe(const QString& html, const QString& dataDir);

// A text item's body as the text view gets it: every "/img" becomes dataDir (the course
// text names its images so), then Safe.
QString Body(const QString& text, const QString& dataDir);

// The text of html without its markup; no file it names is opened.
QString Plain(const QString& html);

// A tooltip that shows text as it stands: Qt lays out a tooltip that looks like markup as
// rich text, which would load the files its images name.
QString Tip(const QString& text);

// Whether a link may be opened: http, https and mailto only.
bool Allowed(const QString& link);

// Opens an allowed link in the system browser; false when refused or the open failed.
bool Open(const QString& link);

// Makes the label's links open through Open instead of Qt's own external opening.
void Links(QLabel* label);

// The direction of the interface language.
Qt::LayoutDirection Interface();
// The direction mark of the interface language: U+200E left to right, U+200F otherwise.
QChar Mark();
// The mark of a direction: U+200F right to left, U+200E otherwise.
QChar Mark(Qt::LayoutDirection direction);

// The direction of a text's own content: that of its first strong character, as
// QString::isRightToLeft finds it; fallback when it has none (only digits, punctuation or
// nothing). Rich text is read as the words it shows; nothing it names is loaded.
Qt::LayoutDirection Direction(const QString& html, Qt::LayoutDirection fallback);
Qt::LayoutDirection PlainDirection(const QString& words, Qt::LayoutDirection fallback);

// text elided at the right to 2300 units of the main window's name metrics.
QString Elide(const QString& text);

}  // namespace RichText
