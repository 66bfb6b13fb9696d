#include "player/MediaItem.h"
