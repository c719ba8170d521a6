/*
 * Keeps print templates as rows of the Report table, found by BillName and ReportName, and copies
 * template files from a report folder into it. The free functions turn a print code and a template
 * name into that BillName; a change to this mapping would lose sight of rows already stored. The
 * writing methods commit their db::Transaction as the last step. seed() and saveAsStyle() also
 * take the same lock key, so adding built-in templates and adding user styles wait for each other.
 */
#include "printing/templatestore.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include "platform/core/gbk.h"
#include "platform/report/templatefile.h"

namespace quillon {

namespace {
// Serialises seeding between desktops that open the print dialog at the same moment.
constexpr qint64 kSeedLockKey = 0x5245504f5254;  // "REPORT"

QString fileName(const QString& dir, const QString& base) {
    return QDir(dir).filePath(base + QLatin1Char('.') + report::kTemplateSuffix);
}
}  // namespace

// Codes that begin with one of three prefixes collapse to that prefix, and other codes are their
// own group: CCBB_LLDD gives CCBB, while LLWF_DD_ZP comes back whole. The match is case-sensitive,
// and no code can fit two of the prefixes, so the order of the tests does not matter.
QString TemplateGroupCode(const QString& printCode) {
    if (printCode.startsWith(QLatin1String("CCBB")))
        return QStringLiteral("CCBB");
    if (printCode.startsWith(QLatin1String("XZCD2")))
        return QStringLiteral("XZCD2");
    if (printCode.startsWith(QLatin1String("WFD_")))
        return QStringLiteral("WFD_");
    return printCode;
}

// names() lists by TemplateGroupCode alone. A YF code matches none of its prefixes and comes back
// unchanged, so a 2D ticket template is listed and looked up under the same BillName.
QString storedBillName(const QString& printCode, const QString& templateName) {
    // Ticket templates marked 2D are kept under the full ticket code.
    return isTicketPrintCode(printCode) && IsTemplate2D(templateName)
               ? printCode
               : TemplateGroupCode(printCode);
}

// Width is counted in GBK bytes, where a Chinese character takes two: 20 of them make 40 and pass,
// 21 make 42 and are refused. Nothing is trimmed here; that is left to the caller.
std::optional<QString> styleNameProblem(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("[样式名称]不能为空");
    if (gbk::byteLength(name) > 40)
        return QStringLiteral("[样式名称]太长：最多40个字节（20个汉字）");
    return std::nullopt;
}

bool IsTemplate2D(const QString& templateName) {
    return templateName.endsWith(QLatin1String("2D"));
}

bool isTicketPrintCode(const QString& printCode) {
    return printCode.startsWith(QLatin1String("YF"));
}

// Each configured string begins with 1, the flag that keeps deleteStyle() from removing the row.
// The code sets the order in names(), so 裁床报表 (5) comes before 裁床报表一 (6). An entry is identified
// by billName and reportName together, since a group such as WFD_ occurs twice.
const QList<BuiltInTemplate>& builtInTemplates() {
    static const QList<BuiltInTemplate> list = {
        {1, "10000000", "XZKH", "新增款号"},
        {2, "10000000", "LLDD_DD", "浏览订单_订单"},
        {3, "10000000", "LLDD_SC", "浏览订单_实裁"},
        {4, "10000000", "LLDD_DDSC", "浏览订单_订单实裁"},
        {5, "10000007", "CCBB", "裁床报表"},
        {6, "10000007", "CCBB", "裁床报表一"},
        {7, "11012050", "XZCD2", "裁床报表二"},
        {8, "11008045", "YF", "打印菲票"},
        {9, "10000000", "ZYXX", "职员信息"},
        {10, "10000000", "ZYXX", "职员信息一"},
        {11, "10000000", "MXCF", "明细查菲"},
        {12, "10000000", "ZHCF", "订单扎号查菲"},
        {13, "10000000", "SMCF", "订单色码查菲"},
        {14, "10000000", "DDSCQK", "订单生产情况"},
        {15, "10000000", "DDWCQK", "订单完成情况"},
        {16, "10000000", "DDZYQK", "订单职员情况"},
        {17, "10000000", "CCRBB", "裁床日报表"},
        {18, "10000000", "CCSMTJ", "裁床色码统计"},
        {19, "10000021", "JGRBB", "件工日报表"},
        {20, "10000000", "JGRBB2", "件工日报表二"},
        {21, "10000000", "FGRBB", "返工日报表"},
        {22, "10000000", "WBSHMX", "尾部收货明细"},
        {23, "10000000", "ZYGZB", "职员工资表"},
        {24, "10000000", "ZYJFTJ", "职员交菲统计"},
        {25, "10000000", "DDCBTJ", "订单成本统计"},
        {26, "10000000", "DDGXCB", "订单工序成本"},
        {27, "10000000", "CZRZ", "操作日志"},
        {28, "10000000", "WFD_", "外发单_Zephor"},
        {29, "10000000", "LLWF_WF_ZP", "未发货单_Zephor"},
        {30, "10000000", "LLWF_HJ_ZP", "已外发合计_Zephor"},
        {31, "10000000", "DWXX", "单位信息"},
        {32, "10000000", "SHRBB", "收货日报表"},
        {33, "10000003", "LLWF", "外发报表"},
        {34, "10000003", "LLSH", "收货报表"},
        {35, "1000000000", "WFD_", "外发单"},
        {36, "10000000", "LLWF_DW_ZP", "浏览外发_单位"},
        {37, "10000000", "LLWF_DD_ZP", "浏览外发_订单"},
    };
    return list;
}

QString builtInTemplateFile(const QString& reportDir, const QString& reportName) {
    return fileName(reportDir, reportName);
}

QString seedTicketFile(const QString& reportDir) {
    return fileName(reportDir, QStringLiteral("打印菲票"));
}

QString workingTemplateFile(const QString& reportDir) {
    return fileName(reportDir, QStringLiteral("打印报表"));
}

bool writeWorkingFile(const QString& reportDir, const QByteArray& bytes, QString* error) {
    if (!QDir().mkpath(reportDir)) {
        *error = QStringLiteral("无法建立文件夹%1").arg(reportDir);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed or
    // short write leaves the previous working file as it was.
    QSaveFile f(workingTemplateFile(reportDir));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

bool TemplateStore::isEmpty() {
    return conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM Report")).toLongLong() == 0;
}

QList<BuiltInTemplate> TemplateStore::missingBuiltIns(const QString& reportDir) {
    // The zero character keeps the two parts of a key apart. Without it, BillName JGRBB with name
    // 2A and BillName JGRBB2 with name A would both give JGRBB2A.
    QSet<QString> stored;
    const db::Rows rows = conn_.query(QStringLiteral("SELECT BillName, ReportName FROM Report"));
    for (int i = 0; i < rows.size(); ++i)
        stored.insert(rows.text(i, QStringLiteral("BillName")) + QChar(0) +
                      rows.text(i, QStringLiteral("ReportName")));
    QList<BuiltInTemplate> missing;
    for (const BuiltInTemplate& b : builtInTemplates()) {
        if (stored.contains(b.billName + QChar(0) + b.reportName))
            continue;
        if (QFile::exists(builtInTemplateFile(reportDir, b.reportName)))
            missing << b;
    }
    return missing;
}

SeedResult TemplateStore::seed(const QString& reportDir) {
    SeedResult result;
    db::Transaction tx(conn_);
    conn_.lockKey(kSeedLockKey);
    // Looked up again under the lock: another desktop may have seeded meanwhile.
    for (const BuiltInTemplate& b : missingBuiltIns(reportDir)) {
        QFile f(builtInTemplateFile(reportDir, b.reportName));
        if (!f.open(QIODevice::ReadOnly)) {
            result.failed << QStringLiteral("%1：%2").arg(b.reportName, f.errorString());
            continue;
        }
        const QByteArray bytes = f.readAll();
        // Parsing only serves to refuse a bad file before it reaches the table; the result is
        // dropped and the raw bytes are stored.
        try {
            report::readTemplate(bytes);
        } catch (const report::ReportError& e) {
            result.failed << QStringLiteral("%1：%2").arg(b.reportName, e.message());
            continue;
        }
        QString error;
        if (conn_.tryExec(QStringLiteral("INSERT INTO Report (Code, Configured, BillName, "
                                         "ReportName, ReportFile) VALUES (?, ?, ?, ?, ?)"),
                          {b.code, b.configured, b.billName, b.reportName, bytes}, &error)) {
            result.inserted << b.reportName;
        } else {
            result.failed << QStringLiteral("%1：%2").arg(b.reportName, error);
        }
    }
    // Commits even when some templates failed; those got no row, so missingBuiltIns() offers them
    // again next time.
    tx.commit();
    return result;
}

QStringList TemplateStore::names(const QString& printCode) {
    // A row without a Code sorts as 0, ahead of the built-in templates, which start at 1. Equal
    // codes fall back to the name.
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT ReportName FROM Report WHERE BillName = ? "
                                   "ORDER BY COALESCE(Code, 0), ReportName"),
                    {TemplateGroupCode(printCode)});
    QStringList out;
    for (int i = 0; i < rows.size(); ++i)
        out << rows.text(i, QStringLiteral("ReportName"));
    return out;
}

std::optional<ExtractedTemplate> TemplateStore::extract(const QString& printCode,
                                                        const QString& name) {
    const QString billName = storedBillName(printCode, name);
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT Configured, ReportFile FROM Report WHERE BillName = ? AND "
                       "ReportName = ? ORDER BY COALESCE(Code, 0)") +
            conn_.dialect().limit(1),
        {billName, name});
    if (rows.isEmpty())
        return std::nullopt;
    ExtractedTemplate t;
    t.name = name;
    t.settings = rows.text(0, QStringLiteral("Configured"));
    t.file = rows.value(0, QStringLiteral("ReportFile")).toByteArray();
    try {
        t.tpl = report::readTemplate(t.file);
    } catch (const report::ReportError& e) {
        // Rethrown with the template's name in front, because extractChosen() shows the message to
        // the user as it stands.
        throw report::ReportError(QStringLiteral("打印样式[%1]：%2").arg(name, e.message()));
    }
    return t;
}

bool TemplateStore::storeDesign(const QString& printCode, const QString& name,
                                const QByteArray& file, const report::PageValues& values) {
    const QString billName = storedBillName(printCode, name);
    db::Transaction tx(conn_);
    // The stored settings are read first because withPageValues() works the new page values into
    // them instead of starting a fresh string.
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT Configured FROM Report WHERE BillName = ? AND ReportName = ?"),
        {billName, name});
    if (rows.isEmpty())
        return false;
    conn_.exec(QStringLiteral("UPDATE Report SET ReportFile = ?, Configured = ? WHERE "
                              "BillName = ? AND ReportName = ?"),
               {file, report::withPageValues(rows.text(0, QStringLiteral("Configured")), values),
                billName, name});
    tx.commit();
    return true;
}

bool TemplateStore::saveAsStyle(const QString& printCode, const QString& name,
                                const QByteArray& file, const report::PageValues& values) {
    const QString billName = storedBillName(printCode, name);
    db::Transaction tx(conn_);
    // This is the key seed() takes, so no built-in template can be inserted between the name
    // check, the MAX(Code) query and the insert.
    conn_.lockKey(kSeedLockKey);
    const db::Rows existing = conn_.query(
        QStringLiteral("SELECT COUNT(*) AS n FROM Report WHERE BillName = ? AND ReportName = ?"),
        {billName, name});
    if (existing.integer(0, QStringLiteral("n")) > 0)
        return false;
    const QVariant highest = conn_.scalar(QStringLiteral("SELECT MAX(Code) FROM Report"));
    // MAX gives NULL on an empty table or when no row has a Code, and numbering then starts at 0.
    // With the 37 built-in templates stored and nothing higher, the new style gets 38.
    const qint64 code = highest.isNull() ? 0 : highest.toLongLong() + 1;
    // The settings start from "0" instead of 1, so the style counts as the user's own and
    // deleteStyle() accepts it.
    conn_.exec(QStringLiteral("INSERT INTO Report (Code, Configured, BillName, ReportName, "
                              "ReportFile) VALUES (?, ?, ?, ?, ?)"),
               {code, report::withPageValues(QStringLiteral("0"), values), billName, name, file});
    tx.commit();
    return true;
}

TemplateStore::DeleteResult TemplateStore::deleteStyle(const QString& printCode,
                                                       const QString& name) {
    const QString billName = storedBillName(printCode, name);
    db::Transaction tx(conn_);
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT Configured FROM Report WHERE BillName = ? AND ReportName = ?"),
        {billName, name});
    if (rows.isEmpty())
        return DeleteResult::Missing;
    if (report::isBuiltInSettings(rows.text(0, QStringLiteral("Configured"))))
        return DeleteResult::BuiltIn;
    // COALESCE matters for a row with NULL settings: NULL NOT LIKE '1%' is not true in SQL, so the
    // row would otherwise stay. The condition also repeats the built-in test inside the statement
    // itself.
    conn_.exec(QStringLiteral("DELETE FROM Report WHERE BillName = ? AND ReportName = ? AND "
                              "COALESCE(Configured, '') NOT LIKE '1%'"),
               {billName, name});
    tx.commit();
    return DeleteResult::Deleted;
}

}  // namespace quillon
