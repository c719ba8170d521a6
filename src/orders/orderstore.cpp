/*
 * Reads orders from the database and writes them back for the order form. Texts arrive as typed;
 * small parsers turn counts and the price into values or throw an OrderRefusal that names the
 * control. The column list and headerValues form a pair matched by position, used by both the
 * insert and the update. checkNew and checkModify run before a save, and create and modify repeat
 * under their locks the checks that another desktop could have overturned meanwhile. Within a save
 * the head is issued first and the counter advanced only after the per-order tables are in place.
 */
#include "orders/orderstore.h"

#include <limits>

#include "domain/orderheads.h"
#include "orders/orderlists.h"
#include "platform/core/decimal.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "shell/application.h"
#include "shell/routines.h"

namespace quillon {

namespace {

const QString kInvalidOrder = QStringLiteral("无效的订单号");
const QString kInvalidStyle = QStringLiteral("无效的款号");

// The columns the form writes besides DingDanHao and TiaoMaHead, in the order of
// OrderStore::headerValues.
const QStringList kHeaderColumns{
    QStringLiteral("KuanHao"),      QStringLiteral("kehu"),       QStringLiteral("kekuan"),
    QStringLiteral("dingdanshu"),   QStringLiteral("kuanshi"),    QStringLiteral("zhiyang"),
    QStringLiteral("buzhong"),      QStringLiteral("CBDJ"),       QStringLiteral("zubie"),
    QStringLiteral("beizhu"),       QStringLiteral("xiadanriqi"), QStringLiteral("shoudanriqi"),
    QStringLiteral("wanchengriqi"), QStringLiteral("CHRQ"),       QStringLiteral("scriqi"),
    QStringLiteral("CaoZuoYuan"),   QStringLiteral("Stop")};

// Accepts ASCII digits only, so signs, inner spaces and full-width digits fail. An empty text
// passes, which is why countOf deals with empty input before calling it.
bool isDigits(const QString& text) {
    for (QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

// A count field: digits only (the field lets no other key in), within INTEGER; empty is 0.
qint64 countOf(const QString& text, const QString& caption, const QString& field) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // Each test catches something the others let through: toLongLong accepts "-5" and "+5", which
    // isDigits refuses; a number too long for 64 bits is all digits but clears ok; 2147483648
    // passes both and fails only the INTEGER limit.
    if (!isDigits(t) || !ok || v > std::numeric_limits<qint32>::max())
        throw OrderRefusal(QStringLiteral("【%1】只能输入整数,最大2147483647").arg(caption), field,
                           true);
    return v;
}

// An empty price becomes a default Decimal instead of a refusal. A leading minus is refused by its
// sign and not by the value, so "-0" is turned down as well.
Decimal priceOf(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Decimal();
    bool ok = false;
    const Decimal d = Decimal::parse(t, &ok);
    if (!ok || t.startsWith(QLatin1Char('-')))
        throw OrderRefusal(QStringLiteral("【成品单价】不是有效的数字"), QStringLiteral("CPDJ"),
                           true);
    return d;
}

}  // namespace

QStringList OrderStore::styles() {
    return orderlists::styles(conn_, false);
}

// The first character is compared through SUBSTR because "_" is a wildcard in LIKE. The row limit
// comes from the dialect, since its syntax differs between databases. With no matching style the
// result is an empty string.
QString OrderStore::newestStyle() {
    return conn_
        .scalar(QStringLiteral("SELECT KuanHao FROM KuanHao WHERE SUBSTR(KuanHao, 1, 1) <> '_' "
                               "ORDER BY Code DESC") +
                conn_.dialect().limit(1))
        .toString();
}

QStringList OrderStore::departments() {
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT DEPT_NAME FROM Department ORDER BY LOCATION, DEPT_NO"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, QStringLiteral("DEPT_NAME"));
    return out;
}

// Finds the order whatever the case of the typed number. The stored head goes into
// StoredOrder::head while fields.head stays empty, because a filled fields.head means a new head
// to modify. fields.number does hold the stored number, which modify would take as a renaming, so
// the caller has to replace or empty it before saving.
std::optional<StoredOrder> OrderStore::load(const QString& number) {
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT DingDanHao, TiaoMaHead, %1 FROM DINGDAN WHERE ")
                .arg(kHeaderColumns.join(QStringLiteral(", "))) +
            conn_.dialect().equalsIgnoringCase(QStringLiteral("DingDanHao"), QStringLiteral("?")),
        {number.trimmed()});
    if (rows.isEmpty())
        return std::nullopt;
    const auto t = [&](const char* c) { return rows.text(0, QLatin1String(c)); };
    StoredOrder o;
    OrderFields& f = o.fields;
    f.number = t("DingDanHao");
    f.style = t("KuanHao");
    f.customer = t("kehu");
    f.customerStyle = t("kekuan");
    f.quantity = t("dingdanshu");
    f.description = t("kuanshi");
    f.pattern = t("zhiyang");
    f.fabric = t("buzhong");
    f.price = rows.decimal(0, QStringLiteral("CBDJ")).toString();
    f.group = t("zubie");
    f.remark = t("beizhu");
    f.ordered = rows.date(0, QStringLiteral("xiadanriqi"));
    f.received = rows.date(0, QStringLiteral("shoudanriqi"));
    f.finished = rows.date(0, QStringLiteral("wanchengriqi"));
    f.shipping = rows.date(0, QStringLiteral("CHRQ"));
    f.cycle = t("scriqi");
    f.stopped = rows.integer(0, QStringLiteral("Stop")) == 1;
    o.head = t("TiaoMaHead");
    // Looks up the detail by the number just read and not by the typed one, because this
    // comparison is a plain "=" and the spelling may differ in case. Rows come in no set order;
    // each carries its own matrix position.
    const db::Rows detail = conn_.query(
        QStringLiteral("SELECT SEHAO, CHIMA, SHULIANG, COL_S, ROW_S FROM DINGDANMINGXI "
                       "WHERE DingDanHao = ? AND COL_S IS NOT NULL AND ROW_S IS NOT NULL"),
        {f.number});
    for (int r = 0; r < detail.size(); ++r)
        o.detail.append({detail.text(r, QStringLiteral("SEHAO")),
                         detail.text(r, QStringLiteral("CHIMA")),
                         detail.integer(r, QStringLiteral("SHULIANG")),
                         int(detail.integer(r, QStringLiteral("COL_S"))),
                         int(detail.integer(r, QStringLiteral("ROW_S")))});
    return o;
}

// Throws at the first field that fails, in the order of the table and then the two counts and the
// price. The table points into f, so it is valid only during this call.
void OrderStore::checkFields(const OrderFields& f) {
    struct Limit {
        const QString* text;
        const char* caption;
        const char* field;
        int bytes;
    };
    const Limit limits[] = {
        {&f.number, "订单号", "DDH", 20},      {&f.style, "款号", "KH", 40},
        {&f.pattern, "纸样编号", "ZYBH", 40},  {&f.customerStyle, "客户款号", "KHKH", 40},
        {&f.customer, "客户名称", "KHMC", 60}, {&f.fabric, "布种", "BZ", 40},
        {&f.description, "款式", "KS", 60},    {&f.remark, "备注", "BeiZhu", 200},
        {&f.group, "生产组别", "SCZB", 40},
    };
    // Lengths count GBK bytes, where a Chinese character takes two and a letter one: the limit of
    // 20 for the order number allows 10 characters or 20 letters, and the message states both
    // figures.
    for (const Limit& l : limits)
        if (gbk::byteLength(l.text->trimmed()) > l.bytes)
            throw OrderRefusal(QStringLiteral("【%1】不能大于%2个汉字/%3个字母")
                                   .arg(QString::fromUtf8(l.caption))
                                   .arg(l.bytes / 2)
                                   .arg(l.bytes),
                               QLatin1String(l.field), true);
    // The parsed values are dropped here; the calls serve only to throw on bad input. headerValues
    // parses the same texts again when saving.
    countOf(f.quantity, QStringLiteral("订单数"), QStringLiteral("DDS"));
    countOf(f.cycle, QStringLiteral("生产周期"), QStringLiteral("SCZQ"));
    priceOf(f.price);
}

bool OrderStore::numberExists(const QString& number) {
    return orderlists::findOrder(conn_, number).has_value();
}

// Asks for a row in STYLE, not in KuanHao: a style that is merely listed in KuanHao without any
// row here does not count.
bool OrderStore::styleHasProcesses(const QString& style) {
    return conn_.scalar(QStringLiteral("SELECT 1 FROM STYLE WHERE KuanHao = ?"), {style.trimmed()})
        .isValid();
}

// Text checks come before the two that query the database, and the first failure ends the run. The
// duplicate check here gives an early answer only; create repeats it under the lock.
void OrderStore::checkNew(const OrderFields& f) {
    const QString number = f.number.trimmed();
    if (number.isEmpty())
        throw OrderRefusal(QStringLiteral("请输入订单号"), QStringLiteral("DDH"));
    if (number.contains(QLatin1Char('*')))
        throw OrderRefusal(QStringLiteral("订单号不能含有\"*\"号"), QStringLiteral("DDH"));
    checkFields(f);
    if (numberExists(number))
        throw OrderRefusal(QStringLiteral("订单名不能重复，请重新输入"), QStringLiteral("DDH"),
                           true);
    if (!styleHasProcesses(f.style))
        throw OrderRefusal(kInvalidStyle, QStringLiteral("KH"));
}

// The values must stay in step with kHeaderColumns, 17 on each side: a column added, removed or
// moved there needs the same change here, or texts land in the wrong columns. Bad counts or prices
// throw from here too.
QVariantList OrderStore::headerValues(const OrderFields& f, const OrderSaveOptions& options) {
    qint64 quantity = countOf(f.quantity, QStringLiteral("订单数"), QStringLiteral("DDS"));
    return {f.style.trimmed(),
            f.customer.trimmed(),
            f.customerStyle.trimmed(),
            quantity,
            f.description.trimmed(),
            f.pattern.trimmed(),
            f.fabric.trimmed(),
            priceOf(f.price).toVariant(),
            f.group.trimmed(),
            f.remark.trimmed(),
            f.ordered,
            f.received,
            f.finished,
            f.shipping,
            countOf(f.cycle, QStringLiteral("生产周期"), QStringLiteral("SCZQ")),
            options.user,
            f.stopped ? 1 : 0};
}

// Only inserts, inside the caller's transaction. For an existing order the old rows have to be
// deleted first, as modify does.
void OrderStore::writeDetail(const QString& number, const QList<MatrixDetailRow>& rows) {
    for (const MatrixDetailRow& d : rows)
        conn_.exec(QStringLiteral("INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG, "
                                  "COL_S, ROW_S) VALUES (?, ?, ?, ?, ?, ?)"),
                   {number, d.colour, d.size, d.quantity, d.col, d.row});
}

QString OrderStore::create(const OrderFields& f, const OrderSaveOptions& options,
                           const LogAuthor& author) {
    checkNew(f);
    const QString number = f.number.trimmed();
    db::Transaction tx(conn_);
    // Must come before the second duplicate check, since issuing the head is what takes the
    // counter lock.
    const IssuedHead head = IssueOrderHead(conn_, f.head);
    // Under the counter lock: no other desktop can take the number from here on.
    if (numberExists(number))
        throw OrderRefusal(QStringLiteral("订单名不能重复，请重新输入"), QStringLiteral("DDH"),
                           true);
    // These two lead the list because the INSERT names DingDanHao and TiaoMaHead before the shared
    // columns; with the 17 header values that makes 19 placeholders.
    QVariantList values{number, head.value()};
    values += headerValues(f, options);
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    conn_.exec(
        QStringLiteral("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead, %1) VALUES (%2)")
            .arg(kHeaderColumns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
    // Without a matrix the order is stored with no detail rows at all.
    if (options.detail)
        writeDetail(number, *options.detail);
    CreatePerOrderTables(conn_, head, options.withOutsourcing);
    AdvanceHeadCounter(conn_, head);
    tx.commit();
    // The order stands once committed; a log row that cannot be written does not undo it.
    try {
        WriteOperationLog(conn_, author, QStringLiteral("款号订单"), QStringLiteral("新增订单"),
                          QStringLiteral("XZDD"), QStringLiteral("款号:") + f.style.trimmed(),
                          QStringLiteral("订单:") + number, QStringLiteral("条码:") + head.text());
    } catch (const Error& e) {
        appendErrorLog(QStringLiteral("新增订单的操作日志没有写入 | ") + e.logText());
    }
    return head.text();
}

// Writes nothing and returns the question to confirm. Renaming an order to the number it already
// has is refused too, because that number exists.
QString OrderStore::checkModify(const QString& oldNumber, const OrderFields& f) {
    const auto old = orderlists::findOrder(conn_, oldNumber);
    if (!old)
        throw OrderRefusal(kInvalidOrder, QStringLiteral("DDH_XG"), true, ErrorKind::NotFound);
    QString question;
    const QString number = f.number.trimmed();
    if (!number.isEmpty()) {
        // The lists cut an entry at its first "*": such a number would name another order.
        if (number.contains(QLatin1Char('*')))
            throw OrderRefusal(QStringLiteral("订单号不能含有\"*\"号"), QStringLiteral("DDH"),
                               true);
        if (numberExists(number))
            throw OrderRefusal(QStringLiteral("该订单号已经存在"), QStringLiteral("DDH"), true);
        // The two-argument arg() fills both places in one pass, so a "%1" inside an order number
        // is not taken for a placeholder.
        question = QStringLiteral("订单号【%1】为新增订单【%2】").arg(old->number, number);
    }
    checkFields(f);
    if (!f.head.trimmed().isEmpty()) {
        // The head checks need the counter lock; nothing is written here.
        db::Transaction trial(conn_);
        const IssuedHead head = IssueOrderHead(conn_, f.head, false);
        // Ends the trial before the question reaches the user, so the counter lock is not held
        // while a dialog waits. modify therefore issues the head anew.
        trial.rollback();
        question += QStringLiteral(" 条码【%1】为新增条码【%2】").arg(old->head, head.text());
    }
    return question;
}

// Expects checkModify to have run: text lengths and the "*" rule are tested only there. Style,
// existence of the order and a free number are tested again here.
QString OrderStore::modify(const QString& oldNumber, const OrderFields& f,
                           const OrderSaveOptions& options, const LogAuthor& author) {
    if (!styleHasProcesses(f.style))
        throw OrderRefusal(kInvalidStyle, QStringLiteral("KH"));
    const QString number = f.number.trimmed();
    const bool newHeadGiven = !f.head.trimmed().isEmpty();
    db::Transaction tx(conn_);
    std::optional<IssuedHead> newHead;
    // The counter lock precedes the order lock, and create also starts with the counter; keeping
    // one order prevents two saves from blocking each other.
    if (newHeadGiven)
        newHead = IssueOrderHead(conn_, f.head, false);  // takes the counter lock first
    const auto old = orderlists::lockOrder(conn_, oldNumber, false);
    if (!old)
        throw OrderRefusal(kInvalidOrder, QStringLiteral("DDH_XG"), true, ErrorKind::NotFound);
    if (!number.isEmpty() && numberExists(number))
        throw OrderRefusal(QStringLiteral("该订单号已经存在"), QStringLiteral("DDH"), true);

    QStringList sets;
    for (const QString& c : kHeaderColumns)
        sets << c + QStringLiteral(" = ?");
    QVariantList values = headerValues(f, options);
    // The old number goes last because the WHERE placeholder follows those of the SET list.
    values << old->number;
    conn_.exec(QStringLiteral("UPDATE DINGDAN SET %1 WHERE DingDanHao = ?")
                   .arg(sets.join(QStringLiteral(", "))),
               values);
    // No detail leaves the stored rows untouched, whereas an empty list deletes them all.
    if (options.detail) {
        conn_.exec(QStringLiteral("DELETE FROM DINGDANMINGXI WHERE DingDanHao = ?"), {old->number});
        writeDetail(old->number, *options.detail);
    }
    QString result = QStringLiteral("修改订单号【%1】成功").arg(old->number);
    // Runs after the header and detail were written under the old number, so that the renaming
    // carries the fresh rows along. Done earlier, the statements above would no longer find the
    // order.
    if (!number.isEmpty()) {
        for (const char* table : {"DINGDAN", "DINGDANMINGXI", "FCut"})
            conn_.exec(QStringLiteral("UPDATE %1 SET DingDanHao = ? WHERE DingDanHao = ?")
                           .arg(QLatin1String(table)),
                       {number, old->number});
        // This table is not present in every database, and an UPDATE on a missing table would fail
        // the whole save.
        if (conn_.dialect().tableExists(conn_, QStringLiteral("WF_Bill")))
            conn_.exec(QStringLiteral("UPDATE WF_Bill SET DingDanHao = ? WHERE DingDanHao = ?"),
                       {number, old->number});
        result += QStringLiteral("，并将订单号修改为【%1】").arg(number);
    }
    if (newHead) {
        // Selects the row by its old head and not by order number, so it works whether or not the
        // number was changed just above.
        conn_.exec(QStringLiteral("UPDATE DINGDAN SET TiaoMaHead = ? WHERE TiaoMaHead = ?"),
                   {newHead->value(), old->head.toLongLong()});
        RenamePerOrderTables(conn_, old->head, *newHead);
        AdvanceHeadCounter(conn_, *newHead);
        result += QStringLiteral("，并将条码修改为【%1】").arg(newHead->text());
    }
    // Written before the commit, unlike in create: if the log row fails, the exception leaves
    // before tx.commit() and the modification does not stand. Both head entries stay empty when
    // the head is kept.
    WriteOperationLog(conn_, author, QStringLiteral("款号订单"), QStringLiteral("修改订单"),
                      QStringLiteral("XGDD"), QStringLiteral("款号:") + f.style.trimmed(),
                      QStringLiteral("旧订单号:") + old->number,
                      QStringLiteral("新的订单:") + number,
                      QStringLiteral("旧条码:") + (newHead ? old->head : QString()),
                      QStringLiteral("新的条码:") + (newHead ? newHead->text() : QString()));
    tx.commit();
    return result;
}

}  // namespace quillon
