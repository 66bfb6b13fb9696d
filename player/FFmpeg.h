// The media libraries (FFmpeg) are loaded when the pipeline first calls one of their
// functions, not when the program starts: the dynamic loader spends longer on their
// hundred-odd dependencies than the window takes to show. The program is compiled against
// FFmpeg's headers and not linked with it; FFmpeg.cpp defines every FFmpeg function the
// player calls as a call into the loaded library. The decoder thread's first call (its
// log level) loads them in the background while the window starts. Any thread.
#pragma once

class FFmpeg {
 public:
  // Loads the libraries if that has not happened yet; false when one cannot be loaded.
  static bool Load();
  // The address of an FFmpeg function in the loaded libraries. A library that cannot be
  // loaded ends the program, as the dynamic loader would have at start.
  static void* Symbol(const char* name);
};
