// The settings pane: one scrolling form in six sections; every control writes its
// configuration key at once. The night-download rows drive the download list's window.
// Main thread.
#pragma once

#include <QPointer>
#include <functional>

#include "ui/WPane.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QSlider;
class SDownloads;
class WDialog;

class SSettings : public WPane {
  Q_OBJECT

 public:
  explicit SSettings(SDownloads* downloads, QWidget* parent = nullptr);

  // The From choice: index 0 is "Off", index h + 1 the hour h.
  void From(int index);
  // The Till choice: index i is the hour from + 1 + i.
  void Till(int index);
  // The language row: stores the name and offers a restart.
  void Language(const QString& name);
  // The reset row: asks, then resets the library through the window's close path.
  void AskReset();

  SDownloads* downloads;
  int from = -1;  // the from hour last chosen; -1 off
  QFormLayout* form;
  QPushButton* helpButton;
  QComboBox* language;
  QComboBox* fromBox;
  QComboBox* tillBox;
  QLabel* bufferLabel;
  QSlider* buffer;
  QComboBox* device;
  QComboBox* sampleType;
  QComboBox* sampleRate;
  QPushButton* resetButton;
  // The restart or reset question while it exists (a guarded pointer: a question closed by
  // Escape stays a child of the pane until the pane goes).
  QPointer<WDialog> dialog;

 private:
  void InitGeneral();
  void InitDownload();
  void InitNetwork();
  void InitVideo();
  void InitAudio();
  void InitActions();
  void Section(const QString& text, bool first = false);
  // entries are the stored values (item data); shown replaces the first ones' texts.
  QComboBox* Combo(const QStringList& entries, const QString& current,
                   const QStringList& shown = {});
  void Check(const QString& text, bool value, const std::function<void(bool)>& store);
  void Off(bool store);
  void BufferText(int value);
  // Leaves through the window's close path; the restart or reset follows once the window
  // is gone (Library::After).
  void Leave(int action);
};
