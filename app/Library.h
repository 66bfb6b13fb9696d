// The library database "qv5.db" in the per-user data folder: opening (a damaged file is
// set aside first), schema creation, version check, the one-time migration of a "qv.db" of
// the previous major version, and the reset that deletes the file and starts a new
// instance. Main thread only; the file is the application's default SQLite connection.
#pragma once

#include <QString>

class QSqlError;

class Library {
 public:
  static QString Folder();  // the per-user data folder (AppLocalDataLocation)
  static QString File();    // Folder() + "/qv5.db"

  // Registers the SQLite driver as the default connection, creates the folder and opens
  // the file; false when the file cannot be opened (or created). A file that SQLite cannot
  // read as a sound database (garbage, cut short, a directory in its place) is first
  // renamed, never deleted, and a new library is made in its place; Kept() names it.
  static bool Open();
  // Where Open set a damaged library aside during this run, or empty.
  static QString Kept() { return kept; }
  // Whether path holds a damaged library: something other than a regular file, or a file
  // that SQLite reports as not a database or as corrupt (PRAGMA quick_check). A missing or
  // empty file is a new library; a file that is only busy or unreadable is not damaged.
  static bool Damaged(const QString& path);
  // Whether a statement failed because the library cannot be written at the moment (a full
  // disk, a read-only file or folder, an I/O error) rather than because of its content.
  static bool Unwritable(const QSqlError& error);
  // Version check, then creation and migration as the version row asks, and the course
  // list's index. Statement failures are ignored.
  static void Prepare();
  // The eight creation statements, in order.
  static void Create();
  // Copies the licences and courses of Folder()/qv.db into the open library and renames
  // the old file "qv4@yyyy-MM-dd-hh-mm.db"; returns false when the old file is absent or
  // cannot be opened (it then stays and the next start tries again).
  static bool Migrate();

  // Closes the connection, deletes the file, starts a new detached instance of
  // Program() without arguments and quits the event loop.
  static void Reset();
  // What the program does once its main window has closed (the settings pane's language
  // restart and library reset leave through the window's close path).
  enum class Leave { None, Restart, Reset };
  static void Request(Leave action) { leave = action; }
  static Leave Requested() { return leave; }
  // Runs the requested action after the main window is gone: closes the library, deletes
  // the file for a reset, and starts a new detached instance of Program() without
  // arguments. False when the new instance could not be started.
  static bool After();

  // The program that Reset starts: the running executable, unless a program was set.
  static QString Program();
  static void SetProgram(const QString& path) { program = path; }

  static constexpr int Version = 1;  // the 'ver' row of this schema

 private:
  // Renames File() (and its journal) to an unused "qv5-damaged@<time>.db"; false when that
  // failed and the file is still in the way.
  static bool SetAside();

  static QString program;
  static Leave leave;
  static QString kept;
};
