#include "resources/Resources.h"

#include <QtGlobal>

// The resource names are the .qrc base names (the catalogues are packed under "catalogues").
// A static library drops unreferenced objects, so each is initialised here by name.
void InitResources() {
  Q_INIT_RESOURCE(resources);
  Q_INIT_RESOURCE(catalogues);
}
