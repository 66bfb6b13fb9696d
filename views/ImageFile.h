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
// An SVG above this is not read: it is parsed whole, and course drawings are far smaller.
constexpr qint64 MaxSvgBytes = 4 << 20;

// Whether Qt's image reader could take bytes that begin so for an SVG: XML (after a byte
// order mark or spaces) or gzip, which it unpacks as SVGZ.
bool SvgLike(const QByteArray& head);
// The SVG without anything that names another file, which Qt's SVG reader would open: its
// document type (entities and external subsets), processing instructions, <image>
// elements whose picture is not an inline PNG, JPEG, GIF, BMP or WebP, and links but those
// within the document. *removed tells whether anything was taken out. Empty when svg is not
// well-formed XML (gzip included).
QByteArray Defused(const QByteArray& svg, bool* removed = nullptr);
// Whether a picture file may be read by Qt as it stands: a regular file that is no SVG,
// or an SVG that names no other file. A path that is no regular file is harmless: nothing
// reads it.
bool Harmless(const QString& path);

// The canonical path of file (absolute, or relative to folder) when it is a regular file
// inside folder (links resolved) of at most MaxBytes; otherwise an empty text.
QString Checked(const QDir& folder, const QString& file);
// The picture's size from its header, without decoding; invalid when unreadable or above
// MaxPixels. path is a Checked path. An SVG is read Defused, never from its file.
QSize Size(const QString& path);
// The picture decoded to fit within bound (only ever scaled down, proportions kept); null when
// unreadable or above MaxPixels. path is a Checked path. An SVG is rendered Defused.
QImage Read(const QString& path, const QSize& bound);

}  // namespace ImageFile
