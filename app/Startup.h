// Turns the bare process into the running player, in order: priorities, high-DPI, fonts,
// names, palette, style sheet, library, configuration, language, catalogue and direction.
// Main thread only; the object lives until the program returns.
#pragma once

#include <QString>
#include <QTranslator>

class Startup {
 public:
  // Thread priority, the high-DPI attributes and the window system's OpenGL; call before
  // the application object exists.
  static void Before();
  // Whether the stored configuration turns the OpenGL video surface on ("vgpu"), read from
  // the library file without Qt's SQL driver, which needs the application object.
  static bool StoredGpu();
  // Leaves X windows without OpenGL (QT_XCB_GL_INTEGRATION "none") unless the stored
  // setting asks for the OpenGL surface or the variable is set already.
  static void WindowGl();

  // Steps after the application object: fonts, names, icon, palette, style sheet, library,
  // configuration, language and catalogue. Returns -1 when the main window should be built,
  // otherwise the exit code (the database error dialog's result).
  int Run();

  // The language list offered on the first start, and the name preselected in it.
  static constexpr const char* Languages = "English&Farsi";
  static constexpr const char* DefaultLanguage = "fa";

  // Registers the fonts; returns how many of the three files registered.
  static int Fonts();
  // The database error dialog; returns its result.
  static int DbFailure();
  // Tells that the library was damaged and where it was kept (Library::Kept()).
  static void DbDamaged();
  // Asks for the interface language and stores it (Configs::Lang).
  static void Language();
  // domain, catalogue and direction for CONFS->plang.
  void Translate();

 private:
  QTranslator translator;
};
