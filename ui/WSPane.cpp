#include "ui/WSPane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/WLoad.h"

namespace {

constexpr int SearchDelay = 1500;  // milliseconds after the last edit

}  // namespace

WSPane::WSPane(QWidget* parent) : WPane(parent) {
  searchBar = new QWidget(headFrame);
  searchBar->setObjectName(QStringLiteral("search"));
  searchBar->hide();
  auto* bar = new QHBoxLayout(searchBar);
  bar->setContentsMargins(0, 0, 0, 0);
  searchEdit = new QLineEdit(searchBar);
  searchEdit->setPlaceholderText(tr("Search"));
  Access::Name(searchEdit, tr("Search"));
  // The field is written right to left whatever the interface language.
  QKeyEvent direction(QEvent::KeyPress, Qt::Key_Direction_R, Qt::NoModifier);
  QApplication::sendEvent(searchEdit, &direction);
  searchClose = new BButton(QStringLiteral("close"), tr("Close Search"), 18, 30, 0, 0, searchBar);
  bar->addWidget(searchEdit);
  bar->addWidget(searchClose);
  headLayout->addWidget(searchBar);

  searchButton = new BButton(QStringLiteral("search"), tr("Search"), 18, 30, 0, 0, head);
  row->addWidget(searchButton);

  static QColor arc(QStringLiteral("#61D"));  // kept for the widget's life
  loader = new WLoad(this, 50, 8, 22, &arc);
  // No maximum size: while visible it fills the place of the scroll area, arc centred.
  loader->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  layout->addWidget(loader, 1, Qt::Alignment());

  timer = new QTimer(this);
  timer->setSingleShot(true);

  connect(searchButton, &QPushButton::clicked, this, &WSPane::Open);
  connect(searchEdit, &QLineEdit::textEdited, this, &WSPane::Edited);
  connect(timer, &QTimer::timeout, this, &WSPane::Run);
  connect(searchClose, &QPushButton::clicked, this, &WSPane::Close);
  searchEdit->installEventFilter(this);
}

bool WSPane::eventFilter(QObject* watched, QEvent* e) {
  // Escape in the field clears and closes the search, and the focus returns to the
  // search button; the window never sees it.
  // Return searches at once and Down goes to the first row found.
  if (watched == searchEdit && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Escape) {
      timer->stop();  // a search still pending is dropped with the text
      Close();
      loader->Show(1);
      scroll->show();
      searchButton->setFocus(Qt::OtherFocusReason);
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
      if (timer->isActive()) {
        timer->stop();
        Run();
      }
      if (key == Qt::Key_Down) {
        const QList<QWidget*> rows = Access::Rows(scroll->widget());
        if (!rows.isEmpty()) rows.first()->setFocus(Qt::TabFocusReason);
      }
      return true;
    }
  }
  return WPane::eventFilter(watched, e);
}

void WSPane::CloseSearch() {
  searchEdit->clear();  // clear() does not emit textEdited
  head->show();
  searchBar->hide();
}

void WSPane::Open() {
  searchEdit->setFocus(Qt::OtherFocusReason);
  searchBar->show();
  head->hide();
}

void WSPane::Edited() {
  scroll->hide();
  loader->Show(0);
  timer->start(SearchDelay);
}

void WSPane::Run() {
  Search(searchEdit->text().toLower());
  loader->Show(1);  // hides it and stops its animation
  scroll->show();
}

void WSPane::Close() {
  Search(QString());
  CloseSearch();
}
