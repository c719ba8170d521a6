#pragma once

#include <QString>

namespace quillon::paths {

// The program folder: where the executable lives, unless a test set another one.
QString programDir();
void setProgramDir(const QString& dir);  // empty: back to the executable's folder

// Folders and files beside the program.
QString dataDir();         // "Data": creation and upgrade scripts, SQLite account sets
QString reportDir();       // "report": built-in templates and the working template file
QString backupDir();       // "Backup"
QString connectIniPath();  // "Connect.ini"
QString inProgramDir(const QString& relative);

}  // namespace quillon::paths
