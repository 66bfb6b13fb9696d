// Watches the files the process opens while a target reads one input: a file opened outside
// the allowed folder stops the run (Fuzz::Broken). Linked into the targets whose input
// names files (rich text, exam images); it replaces the C library's open calls.
#pragma once

#include <QString>

namespace Opens {

// From now on files may be opened inside allowed (the course's data folder) and in the
// system's own folders that Qt reads (fonts and their caches, plugins, /proc); under trap,
// the scratch folder that holds allowed and files beside it, only inside allowed.
void Watch(const QString& allowed, const QString& trap);
void Unwatch();

}  // namespace Opens
