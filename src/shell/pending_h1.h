#pragma once

// Routines defined by the shell's shared routines, rights table and flag accessors
// (shell/routines.h, shell/permissions.h, shell/flags.h), which replace this header.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillon {

void WriteOperationLog(const QString& head, const QString& form, const QString& v1 = {},
                       const QString& v2 = {}, const QString& v3 = {}, const QString& v4 = {},
                       const QString& v5 = {}, const QString& v6 = {});
QString WrapPromptText(const QString& text);
int RoundHalfUp(double x);
QString BackupFolder();
bool BackupDatabase(const QString& folder, const QString& fileName);
QString LocalComputerName();

struct PermissionItem {
    int position;
    QString caption;
    QStringList hides;
};
const QList<PermissionItem>& permissionItems();
QStringList forbiddenCommands(const QString& permission);

int AutoBackupDays();
bool QuickCutNumbering();
bool StyleFirst();
QChar OfflineDevice();
bool CutSheetStyle();
QString MarginTweakDigits();

}  // namespace quillon
