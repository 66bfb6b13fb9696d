// Rich text that comes from the course server (descriptions, text bodies) before a label or
// a viewer shows it: the only local files it may load are the course's own images, and its
// links open only web and mail addresses. Main thread.
#pragma once

#include <QString>
#include <Qt>

class QLabel;

namespace RichText {

// How much server markup one document may hold before anything lays it out. Qt's layout
// doubles its work with each level of tables nested in tables (16 levels took 0.4 s, 20
// levels 14 s) and grows with the cells; labels lay out their text whole, several times, while
// the text view lays out a page as it scrolls.
struct Budget {
  int tableDepth;  // tables within tables
  int blockDepth;  // lists, quotations and divisions within each other
  int cells;       // table cells of the whole document, each counted with its spans
  int chars;       // characters of the markup
};
// Descriptions, exam questions and options, dialogs: labels (a label at the budget's edge
// lays out in about 30 ms).
inline constexpr Budget Label{4, 32, 200, 20000};
// A text item's body in the text view (shown in about 80 ms at the budget's edge).
inline constexpr Budget Page{6, 32, 5000, 4000000};

// html within budget: tables and blocks nested deeper than it allows lose their markup
// (their words stay), and a document with more cells or characters is cut where the budget
// ends, "(shortened)" standing at its end. *shortened, when given, tells whether either
// happened. Reads the markup only: nothing is laid out and no file is opened.
QString Fit(const QString& html, const Budget& budget, bool* shortened = nullptr);

// html, fitted to budget, unchanged when every local file it refers to (images,
// backgrounds) lies inside dataDir and every picture there is one that may be shown (no
// SVG that names other files); otherwise the same text with those references taken out.
// An empty dataDir allows no local file.
QString Safe(const QString& html, const QString& dataDir, const Budget& budget = Label);

// A text item's body as the text view gets it: every "/img" becomes dataDir (the course
// text names its images so), then Safe within the page budget.
QString Body(const QString& text, const QString& dataDir);

// The text of html (fitted to the label budget) without its markup; no file it names is
// opened.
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
