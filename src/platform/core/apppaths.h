#pragma once

#include <QString>

namespace quillon::paths {

// Two places: the program folder holds what ships with the program and is only read (the
// creation script, the built-in templates, the help file); the data home holds everything the
// program writes (account sets, the register, Connect.ini, the layout file, backups, pictures,
// the error log). Cleaning or replacing the program folder must never cost the user's data.

// The program folder: where the executable lives, unless a test set another one.
QString programDir();
// Tests: a folder that serves as program folder and, unless asHome is false, as data home;
// empty: back to normal.
void setProgramDir(const QString& dir, bool asHome = true);
QString inProgramDir(const QString& relative);

// Shipped beside the program.
QString scriptDir();  // "Data": creation and upgrade scripts
QString reportDir();  // "report": the built-in templates
QString helpFile();   // "帮助.CHM"

// A file in the program folder that makes it a portable install: its data home is itself.
inline constexpr const char* kPortableMarker = "portable";

// The data home: QUILLON_HOME when set; else the program folder when it holds the portable
// marker; else the user's data folder (~/.local/share/Quillon).
QString homeDir();
QString inHome(const QString& relative);
// Creates the data home (owner only) when missing and checks that it can be written; false
// with the reason in *error otherwise. Nothing in it is touched.
bool prepareHome(QString* error = nullptr);

// Written by the program, in the data home.
QString dataDir();           // "Data": SQLite account sets and their register
QString workingReportDir();  // "report": the working template file
QString backupDir();         // "Backup"
QString connectIniPath();    // "Connect.ini"
QString pictureDir();        // "wallbmp": banners and backgrounds, downloaded or placed there
// A picture of that name: the data home's when it has one, else the one shipped beside the
// program (which may not exist either).
QString pictureFile(const QString& name);

}  // namespace quillon::paths
