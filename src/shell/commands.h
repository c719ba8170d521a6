#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace quillon {

namespace db {
class Connection;
}

// What a menu command does besides opening its window.
enum class CommandKind {
    Window,         // set the mode (if any), open the window modally, destroy it
    Submenu,        // holds further items
    Modeless,       // shown without modality while the main window is disabled
    OfflineDevice,  // B109: the window follows OfflineDevice
    Help,           // B302: the help file
    Exit,           // B259: closes the main window
};

// One item of the main menu.
struct MenuCommand {
    QString name;  // object name: B01, N4 …
    QString caption;
    QString menu;         // object name of the menu or submenu holding it
    int right = 0;        // position in UserPermission that must be '1'; 0: none
    QString mode;         // BillMode set before the window opens; empty: left as it was
    QString windowClass;  // the window opened
    CommandKind kind = CommandKind::Window;
    QString bt2;  // text put into the new window's label BT2
    bool ownedByMain = false;
    QString firm;  // a customer item: shown only for this CompanyName
};

struct TopMenu {
    QString name;
    QString caption;
    QString firm;  // a customer menu: shown only for this CompanyName
};

struct ToolCommand {
    QString name;
    QString caption;
    QString hint;
    QString clicks;  // the item it clicks; empty for ToolButton5 (chosen by flags)
};

// The menu bar in display order.
const QList<TopMenu>& topMenus();
// Every item in display order; an entry whose name starts with "-" is a separator
// (the rest of the name is its object name).
const QList<MenuCommand>& menuCommands();
const MenuCommand* findCommand(const QString& name);
// The toolbar in display order; separators as for the menu.
const QList<ToolCommand>& toolCommands();

// The cutting-sheet item that ToolButton5 clicks.
QString cutSheetCommand(bool listStyle, bool continueNumbering);
// The offline capture window for an OfflineDevice value; empty for '0' and unknown values.
QString offlineWindowClass(QChar device);
inline const char* kNoOfflineDevice =
    "没有采集器，如您有采集器，请在系统管理->系统配置，选择采集器型号";

// Whether CompanyName names the firm, comparing at most the first `bytes` GBK bytes of both,
// blanks trimmed.
bool companyMatches(const QString& company, const QString& firm, int bytes);
// Bytes compared for a customer item or menu.
int customerCompareBytes(const QString& objectName);

// True when no backup registered in BackupName is younger than `days` days on `today`
// (days 0: never due).
bool autoBackupDue(db::Connection& conn, int days, const QDate& today);

// The automatic backup's file: "Auto", the database name cut or padded to 18 characters,
// the server time and ".bak".
QString autoBackupFileName(const QString& dbName, const QDateTime& serverTime);
// Adds a backup to BackupName, its Code continuing from the largest one.
void registerBackup(db::Connection& conn, const QString& dbName, const QDate& date,
                    const QString& fileName);

}  // namespace quillon
