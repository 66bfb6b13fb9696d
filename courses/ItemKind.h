// The kinds of a course's items, as the course model, progress and the item widgets name
// them. Shared by code with and without widgets.
#pragma once

namespace ItemKind {

enum Kind : int { MEDIA = 0, TEXT = 1, EXAM = 2 };

}  // namespace ItemKind
