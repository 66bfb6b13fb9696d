// How activation codes compare, in the server and in the packer alike: without the spaces
// around them and without regard to letter case. Two codes are the same code exactly when
// their keys are equal.
#pragma once

#include <QString>

inline QString ActivationCodeKey(const QString& code) { return code.trimmed().toCaseFolded(); }
