#include "resources/Resources.h"

void InitResources() {}
