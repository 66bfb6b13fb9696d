// Process-wide cache of the small item and arrow icons, filled once on the main thread by
// the main window's construction and read by the course widgets.
#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

class Icon {
 public:
  // Renders every icon of the cache ("vid", "aud", "exm", "txt", "dls", "uw", "dw", "ub",
  // "db"). Needs the application object and the resources.
  static void Init();
  // The pixmap under key, or an empty pixmap for an unknown key.
  static QPixmap Get(const QString& key) { return Icons.value(key); }

  static QHash<QString, QPixmap> Icons;
};
