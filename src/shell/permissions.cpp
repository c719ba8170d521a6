/*
 * Turns a user's permission string, one character per right, into decisions about what that user
 * may do. A fixed table ties positions in the string to captions and command names, and hasRight
 * is the one test that reads a character, both for windows and for the list of commands to hide.
 * At login the string in the application state is first brought to a usable length, and only then
 * is the main window told to apply it. Both steps share that one string, so their order matters.
 */
#include "shell/permissions.h"

#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "shell/mainhost.h"

namespace quillon {

namespace {
// Command names are converted as Latin-1, so the table's object names must stay plain ASCII; the
// captions are built separately as Unicode literals.
QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list)
        out << QString::fromLatin1(n);
    return out;
}
}  // namespace

// Built once on first use and then shared, so the returned reference stays valid. Rows must stay
// in ascending order, because forbiddenCommands reports names in table order. A row with an empty
// command list still gives the right a caption but hides nothing, while one row may hide several
// commands: position 51 covers six.
const QList<PermissionItem>& permissionItems() {
    static const QList<PermissionItem> items = [] {
        return QList<PermissionItem>{
            {1, QStringLiteral("新增款号"), names({"B01", "ToolButton3"})},
            {2, QStringLiteral("修改款号"), names({"B02"})},
            {3, QStringLiteral("删除款号"), names({"B03"})},
            {4, QStringLiteral("浏览款号"), names({"B04", "ToolButton1"})},
            {5, QStringLiteral("新增订单"), names({"B05", "ToolButton4"})},
            {6, QStringLiteral("修改订单"), names({"B06"})},
            {7, QStringLiteral("删除订单"), names({"B07"})},
            {8, QStringLiteral("浏览订单"), names({"B08", "ToolButton2"})},
            {9, QStringLiteral("核定订单"), names({"B09"})},
            {rights::AddCustomer, QStringLiteral("新增客户"), {}},
            {rights::EditCustomer, QStringLiteral("修改客户"), {}},
            {rights::DeleteCustomer, QStringLiteral("删除客户"), {}},
            {rights::ViewPieceRates, QStringLiteral("查看工价"), {}},
            {rights::EditPieceRates, QStringLiteral("修改工价"), {}},
            {rights::ViewProductPrices, QStringLiteral("查看成品单价"), {}},
            {rights::EditProductPrices, QStringLiteral("修改成品单价"), {}},
            {51, QStringLiteral("裁单录入"),
             names({"B51", "B52", "B60", "B53", "B61", "ToolButton5"})},
            {52, QStringLiteral("修改裁单"), names({"B54", "B55", "B56"})},
            {53, QStringLiteral("修改扎裁数"), names({"B57"})},
            {54, QStringLiteral("删除最后一床"), names({"B58"})},
            {55, QStringLiteral("印菲"), names({"B59", "yinfei"})},
            {101, QStringLiteral("部门设置"), names({"B101"})},
            {102, QStringLiteral("职员资料"), names({"B102"})},
            {103, QStringLiteral("外部单位"), names({"B103"})},
            {104, QStringLiteral("限制入菲数量"), names({"B104"})},
            {105, QStringLiteral("条码入菲"), names({"B105", "rufeitiaoma"})},
            {106, QStringLiteral("扎号入菲"), names({"B106", "rufeizhahao"})},
            {107, QStringLiteral("数量入菲"), names({"B107", "rufeishuliang"})},
            {108, QStringLiteral("返工入菲"), names({"B108"})},
            {109, QStringLiteral("离线设备入菲"), names({"B109"})},
            {110, QStringLiteral("条码扣菲"), names({"B110", "koufeitiaoma"})},
            {111, QStringLiteral("扎号扣菲"), names({"B111", "koufeizhahao"})},
            {112, QStringLiteral("数量扣菲"), names({"B112", "koufeishuliangbt"})},
            {113, QStringLiteral("返工扣菲"), names({"B113"})},
            {rights::BarcodeCaptureTerms, QStringLiteral("条码入菲_结算条件"), {}},
            {rights::BarcodeCaptureChangeWorker, QStringLiteral("条码入菲_改职员"), {}},
            {151, QStringLiteral("明细查菲"), names({"B151", "gongxuchafei"})},
            {rights::TicketDetailDelete, QStringLiteral("明细查菲_删除"), {}},
            {rights::TicketDetailEdit, QStringLiteral("明细查菲_修改"), {}},
            {154, QStringLiteral("订单扎号查菲"), names({"B152"})},
            {155, QStringLiteral("订单色码查菲"), names({"B153"})},
            {156, QStringLiteral("订单生产情况"), names({"B154"})},
            {157, QStringLiteral("订单完成情况"), names({"B155"})},
            {201, QStringLiteral("裁床日报表"), names({"B202"})},
            {202, QStringLiteral("裁床色码统计"), names({"B203"})},
            {203, QStringLiteral("件工日报表"), names({"B205"})},
            {204, QStringLiteral("件工日报表I"), names({"B206"})},
            {205, QStringLiteral("返工日报表"), names({"B207"})},
            {206, QStringLiteral("尾部收货明细"), names({"B208"})},
            {207, QStringLiteral("职员工资表"), names({"B209"})},
            {208, QStringLiteral("职员交菲统计"), names({"B210"})},
            {209, QStringLiteral("订单成本统计"), names({"B211"})},
            {210, QStringLiteral("订单工序成本"), names({"B212"})},
            {251, QStringLiteral("系统设置"), names({"B251"})},
            {252, QStringLiteral("权限管理"), names({"B252"})},
            {253, QStringLiteral("数据备份"), names({"B254"})},
            {254, QStringLiteral("数据恢复"), names({"B255"})},
            {255, QStringLiteral("数据清理"), names({"B256"})},
            {256, QStringLiteral("隐藏菲设置"), names({"B257"})},
            {257, QStringLiteral("操作日志"), names({"B258"})},
        };
    }();
    return items;
}

// The order is the page number, starting from 1, so it must match the table's blocks of 50.
// Position 251 is row 1 of page 6, the last name here: 50 × 5 + 1.
const QStringList& permissionPageNames() {
    static const QStringList pages{QStringLiteral("款号与订单"), QStringLiteral("裁单管理"),
                                   QStringLiteral("菲票管理"),   QStringLiteral("查询中心"),
                                   QStringLiteral("报表部分"),   QStringLiteral("系统管理")};
    return pages;
}

// The range tests run before the character is read, so zero, negative and too large positions are
// simply denied. With "101", rights 1 and 3 are granted, 2 is denied, and 4 is past the end.
bool hasRight(const QString& permission, int right) {
    return right >= 1 && right <= permission.size() && permission.at(right - 1) == QLatin1Char('1');
}

// An empty string denies every position, so the result then holds all the command names in the
// table.
QStringList forbiddenCommands(const QString& permission) {
    QStringList out;
    for (const PermissionItem& item : permissionItems()) {
        if (!hasRight(permission, item.position))
            out << item.hides;
    }
    return out;
}

bool isAdminLoginName(const QString& loginName) {
    return loginName.trimmed().toUpper() == QLatin1String("ADMIN");
}

// Works on the string in the application state, which must already hold the value of the user
// logging in.
void NormalizeUserPermission(const QString& loginName, bool isAdminRow) {
    // A reference, not a copy: the assignments below change the shared string that windows pass to
    // hasRight.
    QString& permission = state().UserPermission;
    // Handled before the length test, so an administrator gets full rights whatever is stored, and
    // no database write takes place.
    if (isAdminRow) {
        permission = QString(kPermissionLength, QLatin1Char('1'));
        return;
    }
    // A string of 350 or more is kept untouched. A shorter one is replaced as a whole, not padded:
    // 349 characters of '1' become 350 of '0'.
    if (permission.size() >= kPermissionLength)
        return;
    // Memory is changed before the database, so the rights are already denied if the update
    // throws.
    permission = QString(kPermissionLength, QLatin1Char('0'));
    db::Connection& c = dm().db();
    // The name is compared without regard to case, since the typed name may be spelled differently
    // from the stored one. The values are bound in the order of the question marks: permission,
    // then name.
    c.exec(QStringLiteral("UPDATE KOULING SET Permission = ? WHERE ") +
               c.dialect().equalsIgnoringCase(QStringLiteral("YongHuMing"), QStringLiteral("?")),
           {permission, loginName.trimmed()});
}

void NormalizeUserPermission(const QString& loginName) {
    NormalizeUserPermission(loginName, isAdminLoginName(loginName));
}

// Normalising comes first because the main window hides commands by the string in the application
// state. Without a main window the string is still corrected, and there is nothing to hide.
void ApplyMenuPermissions(const QString& loginName, bool isAdminRow) {
    NormalizeUserPermission(loginName, isAdminRow);
    if (MainHost* host = mainHost())
        host->applyMenuPermissions();
}

}  // namespace quillon
