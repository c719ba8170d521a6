/*
 * Holds the main menu and toolbar as fixed tables, plus the small rules that decide which entry,
 * window or customer variant applies. Entries refer to each other by object name: a menu item
 * names the menu or submenu holding it, and a toolbar button names the item it clicks, which
 * findCommand turns into a table entry. Nothing here opens a window or checks a permission; the
 * tables only carry the data for that. The last functions deal with automatic backups through the
 * BackupName table, where a row written by registerBackup postpones the next time autoBackupDue
 * answers true.
 */
#include "shell/commands.h"

#include "platform/core/gbk.h"
#include "platform/db/connection.h"

namespace quillon {

namespace {

using K = CommandKind;
using S = QString;

// The literals are copied into QStrings, so the pointers need to live only for the call;
// separator() relies on this when it passes a temporary buffer.
MenuCommand item(const char* name, const char* caption, const char* menu, int right,
                 const char* mode, const char* windowClass, K kind = K::Window) {
    // The values are matched to the fields of MenuCommand by position. Most fields are QStrings,
    // so swapping two of them in the struct would still compile and put the texts in the wrong
    // places.
    return MenuCommand{S::fromUtf8(name),
                       S::fromUtf8(caption),
                       S::fromUtf8(menu),
                       right,
                       S::fromUtf8(mode),
                       S::fromUtf8(windowClass),
                       kind,
                       {},
                       false,
                       {}};
}

// Takes and returns the command by value, as the two helpers below do, so the calls can be wrapped
// around item() inside the table. B52 and B60 open the same window with the same mode and right;
// apart from name and caption, only this text tells them apart.
MenuCommand withBt2(MenuCommand c, const char* text) {
    c.bt2 = S::fromUtf8(text);
    return c;
}

MenuCommand ownedByMain(MenuCommand c) {
    c.ownedByMain = true;
    return c;
}

// The firm is the full name that companyMatches compares with CompanyName. The items wrapped here
// have right 0, so the firm is their only restriction in the table.
MenuCommand forFirm(MenuCommand c, const char* firm) {
    c.firm = S::fromUtf8(firm);
    return c;
}

// The kind stays Window and the window class is empty, so code walking the table must test for the
// leading "-" before it looks at kind.
MenuCommand separator(const char* name, const char* menu) {
    return item((S::fromUtf8("-") + S::fromUtf8(name)).toUtf8().constData(), "", menu, 0, "", "");
}

}  // namespace

// Built once, on the first call, and shared from then on. The names are the keys that
// MenuCommand::menu refers to, so renaming one here orphans its items. The items of the two
// customer menus have no firm of their own and depend on the one given here.
const QList<TopMenu>& topMenus() {
    static const QList<TopMenu> menus = {
        {S::fromUtf8("KHYDD"), S::fromUtf8("  款号与订单  "), {}},
        {S::fromUtf8("CDGL"), S::fromUtf8("裁单管理   "), {}},
        {S::fromUtf8("FPGL"), S::fromUtf8("菲票管理  "), {}},
        {S::fromUtf8("CXZX"), S::fromUtf8("查询中心    "), {}},
        {S::fromUtf8("BBZX"), S::fromUtf8("报表中心   "), {}},
        {S::fromUtf8("XTGL"), S::fromUtf8("系统管理     "), {}},
        // The customer menus come before 帮助, which closes the menu bar.
        {S::fromUtf8("WFGL_ZP"), S::fromUtf8("外发管理_Zephor"), S::fromUtf8("Zephor制衣厂")},
        {S::fromUtf8("WFGL"), S::fromUtf8("外发收货"), S::fromUtf8("Marsalo针织")},
        {S::fromUtf8("BZ"), S::fromUtf8("帮助  "), {}},
    };
    return menus;
}

// Each submenu stands before the items that name it, so a single pass can build the tree: B201
// hangs in BBZX, then B202 hangs in B201. The right must not be derived from the name: B152 uses
// position 154, and B52, B53, B60 and B61 share 51 with their submenu. An N name does not mark a
// separator either, as N2 is a real item.
const QList<MenuCommand>& menuCommands() {
    static const QList<MenuCommand> commands = {
        item("B01", "新增款号", "KHYDD", 1, "XZKH", "TFxzkh"),
        item("B02", "修改款号", "KHYDD", 2, "XGKH", "TFxzkh"),
        item("B03", "删除款号", "KHYDD", 3, "", "TFsckh"),
        item("B04", "浏览款号", "KHYDD", 4, "LLKH", "TFxzkh"),
        separator("N1", "KHYDD"),
        item("B05", "新增订单", "KHYDD", 5, "XZDD", "TFxzdd"),
        item("B06", "修改订单", "KHYDD", 6, "XGDD", "TFxzdd"),
        item("B07", "删除订单", "KHYDD", 7, "", "TFscdd"),
        item("B08", "浏览订单", "KHYDD", 8, "", "TFlldd"),
        separator("N12", "KHYDD"),
        item("B09", "核定订单", "KHYDD", 9, "", "TFhddd"),

        item("B51", "新增裁单", "CDGL", 51, "", "", K::Submenu),
        withBt2(item("B52", "新增裁床⑴", "B51", 51, "XZCD", "TFxzcd"), "新扎"),
        withBt2(item("B60", "新增裁床⑵", "B51", 51, "XZCD", "TFxzcd"), "连扎"),
        withBt2(item("B53", "新增裁床⑶", "B51", 51, "XZCD2", "TFxzcdi"), "新扎"),
        withBt2(item("B61", "新增裁床⑷", "B51", 51, "XZCD2", "TFxzcdi"), "连扎"),
        item("B54", "修改裁单", "CDGL", 52, "", "", K::Submenu),
        item("B55", "修改裁床", "B54", 52, "XGCD", "TFxzcd"),
        item("B56", "修改裁床二", "B54", 52, "XGCD2", "TFxzcdi"),
        separator("N29", "CDGL"),
        item("B57", "修改扎裁数", "CDGL", 53, "", "TFxgzcs"),
        item("B58", "删最后床次", "CDGL", 54, "", "TFszhcc"),
        separator("N21", "CDGL"),
        item("B59", "印菲", "CDGL", 55, "", "TFdyfp"),

        item("B101", "部门设置", "FPGL", 101, "", "TFbmsz"),
        item("B102", "职员信息", "FPGL", 102, "", "TFzyxx"),
        item("B103", "外部单位", "FPGL", 103, "", "TFdwxx"),
        separator("N38", "FPGL"),
        ownedByMain(item("B104", "限制入菲数量", "FPGL", 104, "", "TFxzrfsl")),
        separator("N9", "FPGL"),
        item("B105", "条码入菲", "FPGL", 105, "TMRF", "TFtmrf"),
        item("B106", "扎号入菲", "FPGL", 106, "ZHRF", "TFtmrf"),
        item("B107", "数量入菲", "FPGL", 107, "SLRF", "TFslrf"),
        forFirm(item("B149", "工号入菲_Corvet", "FPGL", 0, "", "TFghrf", K::Modeless),
                "Corvet制衣厂"),
        item("B108", "返工入菲", "FPGL", 108, "FGRF", "TFslrf"),
        item("B109", "离线设备入菲", "FPGL", 109, "", "", K::OfflineDevice),
        separator("N28", "FPGL"),
        item("B110", "条码扣菲", "FPGL", 110, "TMKF", "TFtmkf"),
        item("B111", "扎号扣菲", "FPGL", 111, "ZHKF", "TFtmkf"),
        item("B112", "数量扣菲", "FPGL", 112, "SLKF", "TFslkf"),
        item("B113", "返工扣菲", "FPGL", 113, "FGKF", "TFslkf"),

        item("B151", "明细查菲", "CXZX", 151, "", "TFmxcf"),
        separator("N66", "CXZX"),
        item("B152", "订单扎号查菲", "CXZX", 154, "", "TFzhcf"),
        item("B153", "订单色码查菲", "CXZX", 155, "", "TFsmcf"),
        separator("N17", "CXZX"),
        item("B154", "订单生产情况", "CXZX", 156, "", "TFddscqk"),
        item("B155", "订单完成情况", "CXZX", 157, "", "TFddwcqk"),
        item("N2", "订单职员情况", "CXZX", 0, "", "TFddzyqk"),

        item("B201", "裁单报表", "BBZX", 0, "", "", K::Submenu),
        item("B202", "裁床日报表", "B201", 201, "", "TFccrbb"),
        item("B203", "裁床色码统计", "B201", 202, "", "TFccsmtj"),
        forFirm(item("B249", "裁床当日明细_Norvik", "B201", 0, "", "TFccdrmx_nrv"),
                "Norvik体育用品公司"),
        item("B204", "菲票报表", "BBZX", 0, "", "", K::Submenu),
        item("B205", "件工日报表", "B204", 203, "", "TFjgrbb"),
        item("B206", "件工日报表二", "B204", 204, "", "TFjgrbbi"),
        item("B207", "返工日报表", "B204", 205, "", "TFfgrbb"),
        separator("N30", "B204"),
        item("B208", "尾部收货明细", "B204", 206, "", "TFwbshmx"),
        item("B209", "职员工资表", "B204", 207, "", "TFzygzb"),
        item("B210", "职员交菲统计", "B204", 208, "", "TFzyjftj"),
        separator("N8", "B204"),
        item("B211", "订单成本统计", "B204", 209, "", "TFddcbtj"),
        item("B212", "订单工序成本", "B204", 210, "", "TFddgxcb"),
        forFirm(item("B248", "件工统计表_Norvik", "B204", 0, "", "TFjgtjb_nrv"),
                "Norvik体育用品公司"),
        forFirm(item("B247", "件工统计订单_Balsam", "B204", 0, "", "TFjgtjdd_bls"), "Balsam服饰"),

        item("B251", "系统配置", "XTGL", 251, "", "TFxtpz"),
        item("B252", "权限配置", "XTGL", 252, "", "TFqxpz", K::Modeless),
        ownedByMain(item("B253", "更改密码", "XTGL", 0, "", "TFxgmm")),
        separator("N77", "XTGL"),
        item("B254", "数据备份", "XTGL", 253, "", "TFBackup"),
        item("B255", "数据恢复", "XTGL", 254, "", "TFRestore"),
        item("B256", "数据清理", "XTGL", 255, "", "TFsjql"),
        item("B257", "节假配置", "XTGL", 256, "", "TFjjpz"),
        item("B258", "操作日志", "XTGL", 257, "", "TFczrz"),
        separator("N23", "XTGL"),
        item("B259", "退  出", "XTGL", 0, "", "", K::Exit),

        item("B301", "软件版本", "BZ", 0, "", "TFabout"),
        separator("N26", "BZ"),
        item("B302", "帮助说明", "BZ", 0, "", "", K::Help),

        item("N4", "新增外发", "WFGL_ZP", 0, "XZWF_ZP", "TFxzwf_zp"),
        item("N5", "浏览外发", "WFGL_ZP", 0, "XGWF_ZP", "TFllwf_dw_zp"),

        item("N7", "裁片外发", "WFGL", 0, "", "TFxzwf"),
        item("N10", "浏览外发", "WFGL", 0, "", "TFllwf"),
        separator("N6", "WFGL"),
        item("N11", "裁片收货", "WFGL", 0, "XZSH", "TFxzsh"),
        item("N19", "浏览收货", "WFGL", 0, "", "TFllsh"),
        separator("N16", "WFGL"),
        item("N15", "收货日报表", "WFGL", 0, "XGSH", "TFshrbb"),
    };
    return commands;
}

// Linear search with an exact, case-sensitive comparison. A separator is found only with its dash:
// "-N1" matches, "N1" gives null. The pointer refers to the static table, so it stays valid and
// must not be deleted.
const MenuCommand* findCommand(const QString& name) {
    for (const MenuCommand& c : menuCommands())
        if (c.name == name)
            return &c;
    return nullptr;
}

// Each non-empty click target must exist in menuCommands(), or findCommand returns null for it.
// Separators have an empty target just like ToolButton5, so the dash has to be tested first.
const QList<ToolCommand>& toolCommands() {
    static const QList<ToolCommand> tools = {
        {S::fromUtf8("ToolButton3"), S::fromUtf8(" 新增款号"), {}, S::fromUtf8("B01")},
        {S::fromUtf8("ToolButton1"), S::fromUtf8("浏览款号"), S::fromUtf8("浏览所有的款号信息"),
         S::fromUtf8("B04")},
        {S::fromUtf8("-ToolButton9"), {}, {}, {}},
        {S::fromUtf8("ToolButton4"), S::fromUtf8(" 新增订单"), {}, S::fromUtf8("B05")},
        {S::fromUtf8("ToolButton2"), S::fromUtf8("浏览订单"), {}, S::fromUtf8("B08")},
        {S::fromUtf8("-ToolButton10"), {}, {}, {}},
        {S::fromUtf8("ToolButton5"), S::fromUtf8("新增裁单"), {}, {}},
        {S::fromUtf8("yinfei"), S::fromUtf8("印 菲"), {}, S::fromUtf8("B59")},
        {S::fromUtf8("-ToolButton11"), {}, {}, {}},
        {S::fromUtf8("rufeitiaoma"), S::fromUtf8("条码入菲"), {}, S::fromUtf8("B105")},
        {S::fromUtf8("rufeizhahao"), S::fromUtf8("扎号入菲"), {}, S::fromUtf8("B106")},
        {S::fromUtf8("rufeishuliang"), S::fromUtf8("数量入菲"), {}, S::fromUtf8("B107")},
        {S::fromUtf8("koufeitiaoma"), S::fromUtf8("条码扣菲"), {}, S::fromUtf8("B110")},
        {S::fromUtf8("koufeizhahao"), S::fromUtf8("扎号扣菲"), {}, S::fromUtf8("B111")},
        {S::fromUtf8("koufeishuliangbt"), S::fromUtf8("数量扣菲"), {}, S::fromUtf8("B112")},
        {S::fromUtf8("-ToolButton15"), {}, {}, {}},
        {S::fromUtf8("gongxuchafei"), S::fromUtf8("明细查菲"), {}, S::fromUtf8("B151")},
    };
    return tools;
}

// The first flag picks the window, TFxzcd or TFxzcdi, and the second picks the BT2 text, 新扎 or 连扎.
// For example, listStyle with continueNumbering gives B61: TFxzcdi with 连扎.
QString cutSheetCommand(bool listStyle, bool continueNumbering) {
    if (!listStyle)
        return continueNumbering ? QStringLiteral("B60") : QStringLiteral("B52");
    return continueNumbering ? QStringLiteral("B61") : QStringLiteral("B53");
}

QString offlineWindowClass(QChar device) {
    switch (device.unicode()) {
        case '1':
            return QStringLiteral("TFznsjrf");
        case '2':
            return QStringLiteral("TFcjqrf");
        case '3':
            return QStringLiteral("TFcjqrfi");
        default:
            return {};
    }
}

// The cut comes before the trimming, so leading blanks use up part of the byte limit. With 10
// bytes, "Zephor制衣厂" is compared as "Zephor制衣", while "Marsalo针织" (11 bytes) loses the second byte
// of its last character.
bool companyMatches(const QString& company, const QString& firm, int bytes) {
    // Raw bytes: a cut through a double-byte character still tells two names apart.
    const QByteArray a = gbk::encode(company).left(bytes).trimmed();
    // An empty or blank CompanyName matches no firm, not even an empty one.
    return !a.isEmpty() && a == gbk::encode(firm).left(bytes).trimmed();
}

// The prefix covers both customer menus, WFGL and WFGL_ZP. At 20 bytes the firms of the customer
// items fit whole; the longest, "Norvik体育用品公司", takes 18.
int customerCompareBytes(const QString& objectName) {
    return objectName.startsWith(QLatin1String("WFGL")) ? 10 : 20;
}

// With days = 7 on the 20th, the limit is the 13th: a backup dated the 13th no longer counts and a
// new one is due, while one dated the 14th holds it off. Rows of every DBName count, as do rows
// dated after today.
bool autoBackupDue(db::Connection& conn, int days, const QDate& today) {
    if (days <= 0)
        return false;
    // today − DDate < days  ⇔  DDate > today − days
    const QVariant n = conn.scalar(
        QStringLiteral("SELECT COUNT(*) FROM BackupName WHERE DDate > ?"), {today.addDays(-days)});
    return n.toLongLong() == 0;
}

// The name is always 18 characters wide, so "Shop" is followed by 14 blanks and a longer name
// loses its end. With a valid time whose year has four digits, the result has 4 + 18 + 14 + 4 = 40
// characters. The blanks are part of the file name, and two calls within the same second give the
// same name.
QString autoBackupFileName(const QString& dbName, const QDateTime& serverTime) {
    return QStringLiteral("Auto") + dbName.leftJustified(18, QLatin1Char(' '), true) +
           serverTime.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".bak");
}

// The date stored here is the one autoBackupDue compares, so a row added for a backup that was not
// made would hold off the next one just the same.
void registerBackup(db::Connection& conn, const QString& dbName, const QDate& date,
                    const QString& fileName) {
    conn.exec(QStringLiteral("INSERT INTO BackupName (DBName, DDate, FileName) VALUES (?, ?, ?)"),
              {dbName, date, fileName});
}

}  // namespace quillon
