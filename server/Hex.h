// Identifiers and bodies as lower-case hexadecimal text, as the answers' JSON and the request
// log carry them.
#pragma once

#include <QByteArray>
#include <QString>

inline QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }
