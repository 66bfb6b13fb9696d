// The font metrics that names are elided with (Win::fmetrics is this pointer), apart from the
// window so that code without it can elide. Set once by the window; main thread.
#pragma once

class QFontMetrics;

namespace NameMetrics {

inline QFontMetrics* font = nullptr;

}  // namespace NameMetrics
