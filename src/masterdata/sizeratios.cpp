/*
 * Keeps the price ratios per size for one process of a style, and the ordered list of process
 * names. Reading ratios merges the sizes found in the style's bundle tables with those already
 * stored, so sizes without a ratio are offered as well. Saving checks the whole list first and
 * then replaces the stored set for that style and process. Methods that can refuse return the
 * message to show, and empty text otherwise.
 */
#include "masterdata/sizeratios.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <climits>

#include "domain/orderheads.h"
#include "masterdata/stylegrid.h"
#include "platform/core/gbk.h"
#include "platform/db/tablenames.h"

namespace quillon {

QList<SizeRatio> SizeRatios::read(const QString& style, int process) {
    QStringList sizes;
    // Sizes are compared trimmed and kept in order of first appearance, which the stable sort
    // below relies on for ties.
    const auto note = [&sizes](const QString& s) {
        const QString t = s.trimmed();
        if (!sizes.contains(t))
            sizes << t;
    };
    const db::Rows heads = conn_.query(
        QStringLiteral("SELECT TiaoMaHead FROM DINGDAN WHERE KuanHao = ? ORDER BY TiaoMaHead"),
        {style});
    QStringList all;
    for (int r = 0; r < heads.size(); ++r)
        all << heads.text(r, QStringLiteral("TiaoMaHead"));
    // Each order has its own bundle table, named after its head; orders without one are skipped,
    // since querying a missing table would fail.
    const QSet<QString> cut = HeadsWithTable(conn_, db::OrderTable::Bundles, all);
    for (const QString& head : all) {
        if (!cut.contains(head))
            continue;
        const db::Rows found =
            conn_.query(QStringLiteral("SELECT DISTINCT ChiMa FROM ") + db::bundleTable(head));
        for (int i = 0; i < found.size(); ++i)
            note(found.text(i, QStringLiteral("ChiMa")));
    }
    QHash<QString, QString> ratios;
    const db::Rows stored = conn_.query(
        // A size stored twice shows its newest ratio, the one valuation uses.
        QStringLiteral("SELECT ChiMa, ChiMaBL FROM ChiMaPrice WHERE KuanHao = ? AND GongXu = ? "
                       "ORDER BY ") +
            conn_.dialect().rowPosition(),
        {style, process});
    for (int r = 0; r < stored.size(); ++r) {
        const QString size = stored.text(r, QStringLiteral("ChiMa")).trimmed();
        // Adds sizes that have a ratio but occur in no bundle, so they stay visible and survive
        // the next save.
        note(size);
        ratios.insert(size, stored.decimal(r, QStringLiteral("ChiMaBL")).toString());
    }
    QHash<QString, qint64> codes;
    // A name listed under several codes sorts by its lowest.
    const db::Rows master = conn_.query(
        QStringLiteral("SELECT FullName, MIN(Code) AS Code FROM CHIMA GROUP BY FullName"));
    for (int r = 0; r < master.size(); ++r)
        codes.insert(master.text(r, QStringLiteral("FullName")).trimmed(),
                     master.integer(r, QStringLiteral("Code")));
    // Sizes unknown to the master list get the smallest possible key and so come first, in the
    // order they were found.
    std::stable_sort(sizes.begin(), sizes.end(), [&codes](const QString& a, const QString& b) {
        return codes.value(a, LLONG_MIN) < codes.value(b, LLONG_MIN);
    });
    QList<SizeRatio> out;
    for (const QString& s : sizes)
        out << SizeRatio{s, ratios.value(s)};  // a stored 0 shows as "0", not as no ratio
    return out;
}

// The list passed in is the complete new state: a size left out, or given with a blank ratio,
// loses its stored ratio. An empty list clears the process.
QString SizeRatios::save(const QString& style, int process, const QList<SizeRatio>& rows) {
    QList<std::pair<QString, Decimal>> values;
    QSet<QString> sizes;
    for (const SizeRatio& r : rows) {
        // Checked before anything is deleted: one size, one ratio.
        const QString size = r.size.trimmed();
        // Blank sizes may repeat here, because rows still being filled in have neither size nor
        // ratio; a ratio without a size is refused below.
        if (!size.isEmpty() && sizes.contains(size))
            return QStringLiteral("尺码【%1】重复").arg(size);
        sizes.insert(size);
    }
    for (const SizeRatio& r : rows) {
        const QString text = r.ratio.trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const Decimal d = Decimal::parse(text, &ok);
        // Counts the digits after the point: "1.25" has length 4 and its point at index 1, giving
        // 4 - 1 - 1 = 2. More than Decimal::kScale digits are refused.
        const int dot = text.indexOf(QLatin1Char('.'));
        if (!ok || d.isNegative() || (dot >= 0 && text.size() - dot - 1 > Decimal::kScale))
            return QStringLiteral("尺码【%1】的工价价比【%2】不是有效的数字").arg(r.size, text);
        if (r.size.trimmed().isEmpty())
            return QStringLiteral("请输入【尺码】");
        // The limit is in GBK bytes, where a Chinese character takes two.
        if (gbk::byteLength(r.size.trimmed()) > kStyleTextBytes)
            return QStringLiteral("【尺码】不能大于40个字符/20个汉字");
        values << std::pair{r.size.trimmed(), d};
    }
    // Delete and inserts share one transaction, so a failed insert does not leave the process with
    // only part of its ratios.
    db::Transaction tx(conn_);
    conn_.exec(QStringLiteral("DELETE FROM ChiMaPrice WHERE KuanHao = ? AND GongXu = ?"),
               {style, process});
    for (const auto& [size, ratio] : values)
        conn_.exec(QStringLiteral("INSERT INTO ChiMaPrice (KuanHao, GongXu, ChiMa, ChiMaBL) "
                                  "VALUES (?, ?, ?, ?)"),
                   {style, process, size, ratio.toVariant()});
    tx.commit();
    return {};
}

// Empty text stands for a rate or ratio that cannot be read and also for a product of zero.
QString SizeRatios::product(const QString& rate, const QString& ratio) {
    const std::optional<Rate> r = StyleGrid::rateOf(rate);
    const std::optional<Decimal> q = StyleGrid::decimalOf(ratio);
    if (!r || !q)
        return {};
    const Decimal p = exactProduct({*r, *q});
    return p.isZero() ? QString() : p.toString();
}

QStringList ProcessNames::read() {
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT gongxuming FROM GongXuMing ORDER BY xuhao, gongxuming"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, QStringLiteral("gongxuming"));
    return out;
}

// The length is checked before trimming, so surrounding spaces count. A blank name adds nothing
// and returns empty text, just as a successful add does.
QString ProcessNames::add(const QString& name) {
    if (gbk::byteLength(name) > kProcessNameBytes)
        return QStringLiteral("【工序名称】不能大于60个字符/30个汉字");
    const QString t = name.trimmed();
    if (t.isEmpty())
        return {};
    db::Transaction tx(conn_);
    // MAX over an empty table still yields one row, with NULL, so COALESCE gives the first name
    // position 1.
    conn_.exec(QStringLiteral("INSERT INTO GongXuMing (xuhao, gongxuming) "
                              "SELECT COALESCE(MAX(xuhao), 0) + 1, ? FROM GongXuMing"),
               {t});
    tx.commit();
    return {};
}

// Matches the text as given, without trimming, and deletes every row with that name.
void ProcessNames::remove(const QString& name) {
    conn_.exec(QStringLiteral("DELETE FROM GongXuMing WHERE gongxuming = ?"), {name});
}

// Numbers the names 1 to n in the given order. Names not in the list keep their old position and
// may then tie with a listed one; read() settles ties by name.
void ProcessNames::saveOrder(const QStringList& names) {
    db::Transaction tx(conn_);
    for (int i = 0; i < names.size(); ++i)
        conn_.exec(QStringLiteral("UPDATE GongXuMing SET xuhao = ? WHERE gongxuming = ?"),
                   {i + 1, names[i]});
    tx.commit();
}

}  // namespace quillon
