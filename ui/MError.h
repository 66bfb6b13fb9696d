// The error overlay of the player view: an icon, the translated message of an error
// triple (code, sub-code, text), the buttons that code offers and a link to its help page.
// The main window connects the buttons. Main thread.
#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;

class MError : public QFrame {
  Q_OBJECT

 public:
  // Bits of the button mask: each makes one button visible.
  enum Button { SUPPORT = 2, RETRY = 4, REDOWNLOAD = 8, EXAM = 16, COURSE = 32 };

  explicit MError(QWidget* parent);

  // The table of codes: icon, message, buttons and help link of code; 0 hides the overlay.
  void Show(int code, int subCode, const QString& text);
  // Shows text with the buttons of the mask and a help link to anchor captioned linkText.
  void Show(const QString& text, const QString& anchor, int buttons, const QString& linkText);
  // A message about the program's version, linked to its download page.
  void ShowUp(const QString& text);

  // The middle of an overlay: a box of at most 350 x 210 centred in it, with a column
  // that starts with a stretch; the caller adds its content and the closing stretch.
  static QVBoxLayout* Box(QWidget* overlay);

  QLabel* icon;
  QLabel* message;
  QWidget* bar;  // "Foot"
  QPushButton* redownload;
  QPushButton* retry;
  QPushButton* course;  // retries loading the course
  QPushButton* exam;
  QPushButton* support;
  QPushButton* link;  // help link; caption set per message
  QString anchor;     // of the last message that had a help link
  int code = 0;       // of the message shown, 0 when hidden

 public slots:
  // Opens the help page of the stored anchor in the browser.
  void Link();

 private:
  // A message without help link: bar with the buttons of the mask, or no bar when 0.
  void Plain(const QString& text, int buttons);
  void Buttons(int buttons);
  // The message is up: read aloud, and its first button offered to the keyboard.
  void Told();

  QPixmap red;    // every other code
  QPixmap amber;  // codes 1 and 18
};
