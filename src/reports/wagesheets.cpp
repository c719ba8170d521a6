/*
 * Stores wage sheets in GongZi and their lines in GongZi_MX, tied by the sheet name in FLCode, and
 * the user's column captions in a row of LPZ. Changes to sheets and lines open a transaction and
 * take the wage-sheet lock before checking or writing, so a check still holds against other users
 * of that lock when the write follows. A refused name comes back as text to show, while saving to
 * a vanished sheet throws. Loading and saving share one column list, whose order is also the index
 * order of a line's amounts.
 */
#include "reports/wagesheets.h"

#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "reports/wagecomputation.h"

namespace quillon {

namespace {

const QString kHead = QStringLiteral("报表中心");
const QString kBill = QStringLiteral("职员工资表");

// Index 0 of WageLine::amounts is ADD1, 11 is ADD12, 12 is MINUS1 and 21 is MINUS10. load() and
// save() work by this position, so a new order or count must be matched in both.
QString amountColumns() {
    QStringList c;
    for (int i = 1; i <= 12; ++i)
        c << QStringLiteral("ADD%1").arg(i);
    for (int i = 1; i <= 10; ++i)
        c << QStringLiteral("MINUS%1").arg(i);
    return c.join(QStringLiteral(", "));
}

}  // namespace

QStringList WageSheets::names() {
    // A sheet without a stored position sorts as 0, and equal positions fall back to the name.
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT FLCode FROM GongZi ORDER BY COALESCE(PaiLie, 0), FLCode"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, QStringLiteral("FLCode"));
    return out;
}

// Gives the first rule broken. Callers pass trimmed texts and already hold the lock, or the name
// could be taken between the count and the write. `except` is the sheet's present name, empty for
// a new sheet.
QString WageSheets::refusal(const QString& name, const QString& summary, const QString& except) {
    if (name.isEmpty())
        return QStringLiteral("【工资表名】不能为空");
    // Counted in GBK bytes: 20 Chinese characters make 40 and pass, one more letter makes 41 and
    // is refused.
    if (gbk::byteLength(name) > 40)
        return QStringLiteral("【工资表名】不能超过40个字节");
    if (gbk::byteLength(summary) > 40)
        return QStringLiteral("【摘要】不能超过40个字节");
    // Keeping the name skips the count, which would find the sheet itself and block a change of
    // summary alone.
    if (name != except &&
        conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM GongZi WHERE FLCode = ?"), {name})
                .toInt() > 0)
        return QStringLiteral("【工资表名】已经存在");
    return {};
}

QString WageSheets::add(const QString& rawName, const QString& rawSummary) {
    const QString name = rawName.trimmed(), summary = rawSummary.trimmed();
    db::Transaction tx(conn_);
    conn_.lockKey(wageSheetKey);
    const QString refused = refusal(name, summary, {});
    if (!refused.isEmpty())
        return refused;
    // MAX without GROUP BY yields a row even from an empty table, so the first sheet gets position
    // 1; after positions 0, 1 and 2 the next gets 3.
    conn_.exec(QStringLiteral("INSERT INTO GongZi (FLCode, PaiLie, Remarks) "
                              "SELECT ?, COALESCE(MAX(PaiLie), 0) + 1, ? FROM GongZi"),
               {name, summary});
    WriteOperationLog(conn_, author_, kHead, kBill, QStringLiteral("新增工资表"),
                      QStringLiteral("工序表名:") + name, QStringLiteral("摘要:") + summary);
    tx.commit();
    return {};
}

QString WageSheets::rename(const QString& oldName, const QString& rawName,
                           const QString& rawSummary) {
    const QString name = rawName.trimmed(), summary = rawSummary.trimmed();
    db::Transaction tx(conn_);
    conn_.lockKey(wageSheetKey);
    const QString refused = refusal(name, summary, oldName);
    if (!refused.isEmpty())
        return refused;
    conn_.exec(QStringLiteral("UPDATE GongZi SET FLCode = ?, Remarks = ? WHERE FLCode = ?"),
               {name, summary, oldName});
    // Lines refer to their sheet by name; left under the old one, load() would no longer find
    // them.
    conn_.exec(QStringLiteral("UPDATE GongZi_MX SET FLCode = ? WHERE FLCode = ?"), {name, oldName});
    WriteOperationLog(conn_, author_, kHead, kBill, QStringLiteral("新增工资表"),
                      QStringLiteral("工序表名:") + name, QStringLiteral("摘要:") + summary);
    tx.commit();
    return {};
}

void WageSheets::remove(const QString& name) {
    db::Transaction tx(conn_);
    conn_.lockKey(wageSheetKey);
    conn_.exec(QStringLiteral("DELETE FROM GongZi_MX WHERE FLCode = ?"), {name});
    conn_.exec(QStringLiteral("DELETE FROM GongZi WHERE FLCode = ?"), {name});
    tx.commit();
}

void WageSheets::saveOrder(const QStringList& names) {
    db::Transaction tx(conn_);
    conn_.lockKey(wageSheetKey);
    // A sheet absent from `names` keeps its old position, which may then tie with a listed one.
    for (int i = 0; i < names.size(); ++i)
        conn_.exec(QStringLiteral("UPDATE GongZi SET PaiLie = ? WHERE FLCode = ?"), {i, names[i]});
    tx.commit();
}

std::optional<WageSheetHeader> WageSheets::header(const QString& name) {
    const db::Rows r = conn_.query(
        QStringLiteral("SELECT FLCode, KSRQ, JSRQ, Remarks FROM GongZi WHERE FLCode = ?"), {name});
    if (r.isEmpty())
        return std::nullopt;
    return WageSheetHeader{r.text(0, QStringLiteral("FLCode")), r.date(0, QStringLiteral("KSRQ")),
                           r.date(0, QStringLiteral("JSRQ")), r.text(0, QStringLiteral("Remarks"))};
}

QList<WageLine> WageSheets::load(const QString& name, const QString& department) {
    const bool all = department.isEmpty() || department == allDepartments();
    // The left joins keep lines whose employee or department has no matching row.
    QString sql = QStringLiteral(
                      "SELECT M.GongHao, E.emp_name, E.Job, D.DEPT_NAME, %1, M.OK_NO, M.Remarks "
                      "FROM GongZi_MX M LEFT JOIN ALLEmployee E ON E.emp_no = M.GongHao "
                      "LEFT JOIN Department D ON D.DEPT_NO = E.dept_no WHERE M.FLCode = ?")
                      .arg(amountColumns());
    db::Params params{name};
    if (!all) {
        // This also drops lines without a department, since a null name equals nothing.
        sql += QStringLiteral(" AND D.DEPT_NAME = ?");
        params << department;
    }
    // Lines without a department first, on either engine.
    sql += QStringLiteral(
        " ORDER BY CASE WHEN D.DEPT_NO IS NULL THEN 0 ELSE 1 END, D.DEPT_NO, D.LOCATION, "
        "M.GongHao");
    // The sort keeps a department's lines together, as buildWageTable() puts a subtotal after each
    // run of one department.
    const db::Rows rows = conn_.query(sql, params);
    QList<WageLine> lines;
    // Amounts are read by offset from ADD1, so the 22 columns must stay adjacent in the SELECT.
    const int first = rows.column(QStringLiteral("ADD1"));
    for (int r = 0; r < rows.size(); ++r) {
        WageLine l;
        l.gongHao = rows.text(r, QStringLiteral("GongHao"));
        l.name = rows.text(r, QStringLiteral("emp_name"));
        l.job = rows.text(r, QStringLiteral("Job"));
        l.dept = rows.text(r, QStringLiteral("DEPT_NAME"));
        for (int i = 0; i < 22; ++i)
            l.amounts[std::size_t(i)] = Decimal::fromVariant(rows.value(r, first + i));
        l.paid = rows.integer(r, QStringLiteral("OK_NO")) != 0;
        l.remarks = rows.text(r, QStringLiteral("Remarks"));
        lines << l;
    }
    return lines;
}

// Deletes and reinserts rather than updates. `replaced` is separate from `lines` so that an
// employee taken off the sheet is deleted although no line comes back for him. In a partial save,
// a line whose employee is not in `replaced` is inserted without its stored row being deleted.
void WageSheets::save(const QString& name, const QList<WageLine>& lines, bool allLines,
                      const QStringList& replaced) {
    db::Transaction tx(conn_);
    conn_.lockKey(wageSheetKey);
    // The sheet may have been renamed or removed since it was loaded; inserting would then leave
    // lines without a sheet.
    if (conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM GongZi WHERE FLCode = ?"), {name})
            .toInt() == 0)
        throw Error(QStringLiteral("工资表【%1】已不存在").arg(name));
    if (allLines) {
        conn_.exec(QStringLiteral("DELETE FROM GongZi_MX WHERE FLCode = ?"), {name});
    } else {
        for (const QString& emp : replaced)
            conn_.exec(QStringLiteral("DELETE FROM GongZi_MX WHERE FLCode = ? AND GongHao = ?"),
                       {name, emp});
    }
    QStringList marks;
    // 26 markers: sheet name, employee, 22 amounts, paid mark and remark, bound below in the order
    // the INSERT names them.
    for (int i = 0; i < 22 + 4; ++i)
        marks << QStringLiteral("?");
    const QString insert =
        QStringLiteral("INSERT INTO GongZi_MX (FLCode, GongHao, %1, OK_NO, Remarks) VALUES (%2)")
            .arg(amountColumns(), marks.join(QStringLiteral(", ")));
    for (const WageLine& l : lines) {
        db::Params p{name, l.gongHao};
        for (const Decimal& d : l.amounts)
            p << d.toVariant();
        p << (l.paid ? 1 : 0) << l.remarks;
        conn_.exec(insert, p);
    }
    WriteOperationLog(conn_, author_, kHead, kBill);
    tx.commit();
}

QStringList WageSheets::departmentFilter() {
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT DEPT_NAME FROM Department D WHERE NOT EXISTS "
                                   "(SELECT 1 FROM Department S WHERE S.HEAD_DEPT = D.DEPT_NO) "
                                   "ORDER BY HEAD_DEPT, LOCATION"));
    QStringList out{allDepartments()};
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, QStringLiteral("DEPT_NAME"));
    return out;
}

QStringList WageSheets::columnNames() {
    QStringList cols;
    for (int k = 0; k < 20; ++k)
        cols << QStringLiteral("A%1").arg(k);
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT %1 FROM LPZ WHERE BillName = 'GZXX'").arg(cols.join(u',')));
    QStringList out;
    // Without the row the result still has 20 entries, all empty, so it can be indexed by column
    // number.
    for (int k = 0; k < 20; ++k)
        out << (rows.isEmpty() ? QString() : rows.text(0, cols[k]).trimmed());
    return out;
}

bool WageSheets::setColumnName(int k, const QString& name) {
    // A column name cannot be a bound parameter, so k goes into the SQL text; the range keeps it
    // to A0 … A19.
    if (k < 0 || k >= 20)
        return false;
    return conn_.exec(QStringLiteral("UPDATE LPZ SET A%1 = ? WHERE BillName = 'GZXX'").arg(k),
                      {name}) > 0;
}

bool WageSheets::UpgradeGongZiMXColumns(db::Connection& conn) {
    const QString t = QStringLiteral("GongZi_MX");
    // ADD0 marks the old layout and becomes ADD1 below, so a second call changes nothing and
    // returns false.
    if (!conn.dialect().tableExists(conn, t) ||
        !conn.dialect().columnExists(conn, t, QStringLiteral("ADD0")))
        return false;
    db::Transaction tx(conn);
    conn.lockKey(wageSheetKey);
    // Moves each number up by one. Dropping 13 to 20, contents included, first frees 13 for the
    // old 12.
    for (const char* stem : {"ADD", "MINUS"}) {
        const QString s = QLatin1String(stem);
        for (int i = 13; i <= 20; ++i)
            conn.exec(QStringLiteral("ALTER TABLE GongZi_MX DROP COLUMN %1%2").arg(s).arg(i));
        // Highest first, so that no name is taken twice.
        for (int i = 12; i >= 0; --i)
            conn.exec(QStringLiteral("ALTER TABLE GongZi_MX RENAME COLUMN %1%2 TO %1%3")
                          .arg(s)
                          .arg(i)
                          .arg(i + 1));
    }
    tx.commit();
    return true;
}

}  // namespace quillon
