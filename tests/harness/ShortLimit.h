// The server requests' total time limit shortened while it lives, so that a test of an
// answer that never ends needn't wait the shipped limit. For test programs that link the
// player's libraries.
#pragma once

#include "app/Bounded.h"

class ShortLimit {
 public:
  explicit ShortLimit(int ms = 2000) { Bounded::limitMs = ms; }
  ~ShortLimit() { Bounded::limitMs = Bounded::TotalMs; }
  ShortLimit(const ShortLimit&) = delete;
  ShortLimit& operator=(const ShortLimit&) = delete;
};
