/*
 * Supplies, group by group, the field names a template can use. The lists start in a map in
 * memory, either built in or added through addFieldVocabulary, and seedPrintFields copies them to
 * the PrintField table. printFieldCategories and printFields read that table and not the map, so a
 * list added later shows up there after another seeding, provided its group has no rows yet.
 */
#include "printing/printfields.h"

#include <QMap>

namespace quillon {

namespace {

// The value names that ticket templates may ask (the ticket window answers each of them).
const QStringList& ticketValueNames() {
    static const QStringList names = {
        "订单号",     "款号",       "扎号",       "色码",       "尺码",       "数量",
        "床号",       "缸号",       "列号",       "行号",       "总床号",     "裁床组别",
        "裁床日期",   "整单缸号",   "摘要",       "整床裁数",   "整床扎数",   "床裁数",
        "床扎数",     "工序号",     "工序名称",   "工价一",     "工价二",     "工价三",
        "款号类型",   "款号备注",   "条形码",     "左右",       "存根",       "件号",
        "KH款号日期", "KH修改日期", "KH款式",     "KH成份",     "KH布种",     "KH纸样编号",
        "KH裁床单价", "KH成品单价", "KH整款备注", "DD订单条码", "DD客户名称", "DD客户款号",
        "DD订单数",   "DD款式",     "DD纸样编号", "DD布种",     "DD成品单价", "DD生产组别",
        "DD备注",     "DD落单日期", "DD收单日期", "DD完成日期", "DD出货日期", "DD生产周期"};
    return names;
}

// The prefix goes inside the brackets: "数量" with "BT" becomes "[BT数量]".
QStringList bracketed(const QStringList& names, const QString& prefix = {}) {
    QStringList out;
    for (const QString& n : names)
        out << QLatin1Char('[') + prefix + n + QLatin1Char(']');
    return out;
}

// This list and the two below are set up at program start, while the map copies them on the first
// call of vocabularies(). That first call must therefore not come from another file's static
// initialiser, which could run while they are still empty.
const QStringList kLayoutValues = {"[固定打印]", "[固定行数]", "[数据行高]"};

// What every report of the order browser and the cutting sheets answers in its header.
const QStringList kOrderHeader = {
    "[订单号]",     "[款号]",       "[KH款号日期]", "[KH修改日期]", "[KH款式]",     "[KH成份]",
    "[KH布种]",     "[KH纸样编号]", "[KH裁床单价]", "[KH备注]",     "[DD订单条码]", "[DD客户名称]",
    "[DD客户款号]", "[DD订单数]",   "[DD款式]",     "[DD纸样编号]", "[DD布种]",     "[DD成品单价]",
    "[DD生产组别]", "[DD备注]",     "[DD落单日期]", "[DD收单日期]", "[DD完成日期]", "[DD出货日期]",
    "[DD生产周期]", "[操作员]"};
const QStringList kLayHeader = {"[床次]",     "[总床次]",   "[裁床日期]", "[裁床组别]", "[摘要]",
                                "[整单缸号]", "[起始扎号]", "[最后扎号]", "[整床裁数]", "[床裁数]",
                                "[整床扎数]", "[床扎数]",   "[款式]"};

QMap<QString, QList<FieldCategory>>& vocabularies() {
    // The lambda runs once, on the first call, and fills in the built-in groups. Later calls
    // return the same map, including what addFieldVocabulary changed.
    static QMap<QString, QList<FieldCategory>> map = [] {
        QMap<QString, QList<FieldCategory>> m;
        // Each ticket name is offered in four forms, so a name added to ticketValueNames() appears
        // in all of them: "数量" gives [数量], [BT数量], [@数量] and [@@数量].
        m[QStringLiteral("YF")] = {
            {QStringLiteral("菲票内容"), bracketed(ticketValueNames())},
            {QStringLiteral("标签(BT)"), bracketed(ticketValueNames(), QStringLiteral("BT"))},
            {QStringLiteral("存根(@)"), bracketed(ticketValueNames(), QStringLiteral("@"))},
            {QStringLiteral("存根标签(@@)"), bracketed(ticketValueNames(), QStringLiteral("@@"))},
            {QStringLiteral("版式"), kLayoutValues}};
        // The order groups differ in their detail fields alone; the header and layout categories
        // are shared.
        const auto order = [](const QStringList& details) {
            return QList<FieldCategory>{{QStringLiteral("订单资料"), kOrderHeader},
                                        {QStringLiteral("明细"), details},
                                        {QStringLiteral("版式"), kLayoutValues}};
        };
        m[QStringLiteral("LLDD_DD")] = order({"[色码]", "[尺码]", "[数量]"});
        m[QStringLiteral("LLDD_SC")] = order({"[色码]", "[尺码]", "[数量]", "[扎数]"});
        m[QStringLiteral("LLDD_DDSC")] = order({"[色码]", "[尺码]", "[订单数量]", "[裁单数量]"});
        const auto cutting = [](const QStringList& details) {
            return QList<FieldCategory>{
                {QStringLiteral("订单资料"), kOrderHeader},
                {QStringLiteral("裁床资料"), kLayHeader},
                {QStringLiteral("明细"), details},
                {QStringLiteral("总汇"), {"[总汇色码]", "[总汇尺码]", "[总汇数量]", "[总汇扎数]"}},
                {QStringLiteral("版式"), kLayoutValues}};
        };
        m[QStringLiteral("CCBB")] = cutting({"[色码]", "[缸号]", "[尺码]", "[数量]", "[扎号]"});
        m[QStringLiteral("XZCD2")] =
            cutting({"[行号]", "[色码]", "[尺码]", "[缸号]", "[数量]", "[扎号]"});
        return m;
    }();
    return map;
}

}  // namespace

void addFieldVocabulary(const QString& group, const QList<FieldCategory>& categories) {
    // Changes the map alone; rows already stored for the group stay as they are.
    vocabularies()[group] = categories;
}

QList<FieldCategory> fieldVocabulary(const QString& group) {
    // An unknown group gives an empty list and is not added to the map.
    return vocabularies().value(group);
}

void seedPrintFields(db::Connection& layout) {
    // Read once before the inserts, so the rows written below do not influence which groups are
    // skipped.
    const db::Rows present =
        layout.query(QStringLiteral("SELECT DISTINCT BillName FROM PrintField"));
    QStringList groups;
    for (int r = 0; r < present.size(); ++r)
        groups << present.text(r, QStringLiteral("BillName"));
    // All inserts share one transaction: a group with even one row is skipped at the next seeding,
    // so a half-stored list would stay incomplete.
    db::Transaction tx(layout);
    for (auto it = vocabularies().cbegin(); it != vocabularies().cend(); ++it) {
        if (groups.contains(it.key()))
            continue;
        // The count runs on through all categories of a group, which lets the smallest PaLi give
        // the category order. In LLDD_DD the 26 header fields take 1 to 26, the details 27 to 29
        // and the layout values 30 to 32.
        int order = 0;
        for (const FieldCategory& c : it.value())
            for (const QString& f : c.fields)
                layout.exec(QStringLiteral("INSERT INTO PrintField (BillName, LeXi, PaLi, "
                                           "FieldName) VALUES (?, ?, ?, ?)"),
                            {it.key(), c.category, ++order, f});
    }
    tx.commit();
}

QStringList printFieldCategories(db::Connection& layout, const QString& group) {
    // Grouping gives each category once, at the place of its first field. LeXi settles ties, which
    // rows typed in by a user can cause. A group without rows gives an empty list.
    const db::Rows rows = layout.query(
        QStringLiteral("SELECT LeXi, MIN(PaLi) AS first FROM PrintField WHERE BillName = ? "
                       "GROUP BY LeXi ORDER BY MIN(PaLi), LeXi"),
        {group});
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, QStringLiteral("LeXi")).trimmed();
    return out;
}

QStringList printFields(db::Connection& layout, const QString& group, const QString& category) {
    // FieldName as second sort key keeps the order stable when two fields have the same PaLi.
    const db::Rows rows = layout.query(
        QStringLiteral("SELECT FieldName FROM PrintField WHERE BillName = ? AND LeXi = ? "
                       "ORDER BY PaLi, FieldName"),
        {group, category});
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, QStringLiteral("FieldName")).trimmed();
    return out;
}

}  // namespace quillon
