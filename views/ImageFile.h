// Pictures named by a course description, read only from regular files inside the course's
// "data" folder, below a size cap, and decoded at about the size they are shown at.
// Main thread.
#pragma once

#include <QDir>
#include <QImage>
#include <QSize>
#include <QString>

namespace ImageFile {

constexpr qint64 MaxBytes = 32 << 20;           // a picture file above this is not read
constexpr qint64 MaxPixels = 64 * 1000 * 1000;  // nor one whose picture is larger

// The canonical path of file (absolute, or relative to folder) when it is a regular file
// inside folder (links resolved) of at most MaxBytes; otherwise an empty text.
QString Checked(const QDir& folder, const QString& file);
// The picture's size from its header, without decoding; invalid when unreadable or above
// MaxPixels. path is a Checked path.
QSize Size(const QString& path);
// The picture decoded to fit within bound (only ever scaled down, proportions kept); null when
// unreadable or above MaxPixels. path is a Checked path.
QImage Read(const QString& path, const QSize& bound);

}  // namespace ImageFile
