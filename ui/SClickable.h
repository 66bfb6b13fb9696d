// Proxy style over the application style: a left click on a slider jumps straight to the
// clicked position. Used by every WSlider; main thread.
#pragma once

#include <QProxyStyle>

class SClickable : public QProxyStyle {
  Q_OBJECT

 public:
  SClickable();

  int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
};
