// Stand-ins for routines another part of the shell provides.
#include "shell/pending_h1.h"

#include <QHostInfo>
#include <cmath>

#include "platform/core/gbk.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"

namespace quillon {

// Writes one CaZuLog row on the main connection, so that connection must be open. The ten bound
// values follow the column order; the time comes from the SQL dialect's own expression instead of
// a parameter.
void WriteOperationLog(const QString& head, const QString& form, const QString& v1,
                       const QString& v2, const QString& v3, const QString& v4, const QString& v5,
                       const QString& v6) {
    db::Connection& c = dm().db();
    c.exec(QStringLiteral(
               "INSERT INTO CaZuLog (CaZuName, CoPuName, HeadName, BillName, Val1, Val2, "
               "Val3, Val4, Val5, Val6, SQLDateTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ") +
               c.dialect().now() + QStringLiteral(")"),
           {state().currentUser(), LocalComputerName(), head, form, v1, v2, v3, v4, v5, v6});
}

// Breaks long message text into lines. Widths are counted in GBK bytes, where a Chinese character
// takes two, and text of 40 bytes or fewer comes back without a break.
QString WrapPromptText(const QString& text) {
    QByteArray b = gbk::encode(text);
    // Widest first: a break put in at 120 does not shift the bytes before it, so 80 and 40 still
    // count from the start of the original text.
    for (int width : {120, 80, 40}) {
        if (b.size() <= width)
            continue;
        // A break must not split a two-byte character. If byte 39 is a lead byte at width 40, the
        // cut moves to 41 and keeps both halves on the first line.
        const int cut = gbk::isLeadByteAt(b, width - 1) ? width + 1 : width;
        b = b.left(cut) + "\r\n" + b.mid(cut, 100);
    }
    return gbk::decode(b);
}

// Zero and above round half up, so 2.5 gives 3 and 2.4 gives 2. Negative values only lose their
// fraction: -2.7 gives -2.
int RoundHalfUp(double x) {
    const double t = std::trunc(x);
    if (x < 0)
        return int(t);
    return int(t) + ((x - t) >= 0.5 ? 1 : 0);
}

QString BackupFolder() {
    return {};
}
bool BackupDatabase(const QString&, const QString&) {
    return false;
}
// Never empty, so log rows written by WriteOperationLog always carry some computer name.
QString LocalComputerName() {
    const QString n = QHostInfo::localHostName();
    return n.isEmpty() ? QStringLiteral("Unkown") : n;
}

const QList<PermissionItem>& permissionItems() {
    static const QList<PermissionItem> items = {
        {1, "新增款号", {"B01", "ToolButton3"}},
        {2, "修改款号", {"B02"}},
        {3, "删除款号", {"B03"}},
        {4, "浏览款号", {"B04", "ToolButton1"}},
        {5, "新增订单", {"B05", "ToolButton4"}},
        {6, "修改订单", {"B06"}},
        {7, "删除订单", {"B07"}},
        {8, "浏览订单", {"B08", "ToolButton2"}},
        {9, "核定订单", {"B09"}},
        {51, "裁单录入", {"B51", "ToolButton5"}},
        {52, "修改裁单", {"B54"}},
        {53, "修改扎裁数", {"B57"}},
        {54, "删除最后一床", {"B58"}},
        {55, "印菲", {"B59", "yinfei"}},
        {101, "部门设置", {"B101"}},
        {102, "职员资料", {"B102"}},
        {103, "外部单位", {"B103"}},
        {104, "限制入菲数量", {"B104"}},
        {105, "条码入菲", {"B105", "rufeitiaoma"}},
        {106, "扎号入菲", {"B106", "rufeizhahao"}},
        {107, "数量入菲", {"B107", "rufeishuliang"}},
        {108, "返工入菲", {"B108"}},
        {109, "离线设备入菲", {"B109"}},
        {110, "条码扣菲", {"B110", "koufeitiaoma"}},
        {111, "扎号扣菲", {"B111", "koufeizhahao"}},
        {112, "数量扣菲", {"B112", "koufeishuliangbt"}},
        {113, "返工扣菲", {"B113"}},
        {151, "明细查菲", {"B151", "gongxuchafei"}},
        {154, "订单扎号查菲", {"B152"}},
        {155, "订单色码查菲", {"B153"}},
        {156, "订单生产情况", {"B154"}},
        {157, "订单完成情况", {"B155"}},
        {201, "裁床日报表", {"B202"}},
        {202, "裁床色码统计", {"B203"}},
        {203, "件工日报表", {"B205"}},
        {204, "件工日报表I", {"B206"}},
        {205, "返工日报表", {"B207"}},
        {206, "尾部收货明细", {"B208"}},
        {207, "职员工资表", {"B209"}},
        {208, "职员交菲统计", {"B210"}},
        {209, "订单成本统计", {"B211"}},
        {210, "订单工序成本", {"B212"}},
        {251, "系统设置", {"B251"}},
        {252, "权限管理", {"B252"}},
        {253, "数据备份", {"B254"}},
        {254, "数据恢复", {"B255"}},
        {255, "数据清理", {"B256"}},
        {256, "隐藏菲设置", {"B257"}},
        {257, "操作日志", {"B258"}},
    };
    return items;
}

// Positions count from 1 while the string counts from 0. The length test comes first so that a
// short string is never read past its end. With "10", position 1 is granted, position 2 hides B02,
// and position 3 lies beyond the end and hides B03.
QStringList forbiddenCommands(const QString& permission) {
    QStringList out;
    for (const PermissionItem& item : permissionItems())
        if (item.position > permission.size() ||
            permission.at(item.position - 1) != QLatin1Char('1'))
            out += item.hides;
    return out;
}

// digitValue gives -1 for a character that is not a digit, which becomes 0 here, so the result
// stays within 0 to 9.
int AutoBackupDays() {
    return state().flag(1).digitValue() < 0 ? 0 : state().flag(1).digitValue();
}
bool QuickCutNumbering() {
    return state().flagOn(55);
}
bool StyleFirst() {
    return state().flagOn(16);
}
QChar OfflineDevice() {
    return state().flag(13);
}
bool CutSheetStyle() {
    return state().flagOn(53);
}
QString MarginTweakDigits() {
    return state().flagText(2, 2);
}

}  // namespace quillon
