/*
 * Reads process rates and size ratios of styles from the database and prices captured work with
 * them, keeping results so that a long run doesn't repeat queries or sums. Both load() methods
 * drop the styles already held, query the rest in parts and keep an entry even for a style without
 * rows. StylePrices::of() reads a style on demand, but NewestSizeRatios needs load() before of(),
 * which adds an empty entry that load() would take as known. Prices are memoised per style, so its
 * rates must not change after the first one.
 */
#include "reports/stylerates.h"

#include "platform/db/connection.h"

namespace quillon {

namespace {

// A NULL price stays empty, which keeps a missing level apart from a price of 0.
std::optional<Rate> rateOrNull(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    return Rate::fromVariant(v);
}

}  // namespace

QString newestSizeRatio(db::Connection& conn, const QString& alias) {
    const QString at = conn.dialect().rowPosition();
    // A row passes when no row of the same style, process and size has a higher position: of two
    // at positions 5 and 9, only 9 is met. A NULL process or size equals nothing in SQL, so such
    // rows pass too.
    return QStringLiteral(
               "NOT EXISTS (SELECT 1 FROM ChiMaPrice N%1 WHERE N%1.KuanHao = %1.KuanHao "
               "AND N%1.GongXu = %1.GongXu AND N%1.ChiMa = %1.ChiMa "
               "AND N%1.%2 > %1.%2)")
        .arg(alias, at);
}

namespace {

// Ends in its FROM clause: callers may put columns in front and must append the WHERE.
const QString kProcessColumns = QStringLiteral(
    "GongXuHao, GongXuMing, JiaGe1, JiaGe2, JiaGe3, FuDongBiLi, FanGongBiLi FROM STYLE");

void addProcess(StyleRates& rates, QHash<int, QString>& names, const db::Rows& rows, int r) {
    ProcessRate p;
    p.levels = {rateOrNull(rows.value(r, QStringLiteral("JiaGe1"))),
                rateOrNull(rows.value(r, QStringLiteral("JiaGe2"))),
                rateOrNull(rows.value(r, QStringLiteral("JiaGe3")))};
    // A NULL percentage counts as none.
    p.floatPercent = rows.decimal(r, QStringLiteral("FuDongBiLi"));
    p.reworkPercent = rows.decimal(r, QStringLiteral("FanGongBiLi"));
    const int no = int(rows.integer(r, QStringLiteral("GongXuHao")));
    // Rates and names share the process number as key; if a style lists a number twice, the row
    // read last wins in both.
    rates.insert(no, p);
    names.insert(no, rows.text(r, QStringLiteral("GongXuMing")).trimmed());
}

// The styles of `styles` not in `known`, each once.
QStringList unknown(const QStringList& styles, const auto& known) {
    QStringList out;
    for (const QString& s : styles)
        if (!known.contains(s) && !out.contains(s))
            out << s;
    return out;
}

// Runs `sql` with " IN (?, …)" appended for each part of `values`: bound parameters per
// statement stay far below every engine's limit.
template <class Fold>
void inParts(db::Connection& conn, const QString& sql, const QStringList& values,
             const Fold& fold) {
    constexpr int kPart = 200;
    // 450 values run as parts of 200, 200 and 50; an empty list runs no query, and fold is called
    // once per part.
    for (int first = 0; first < values.size(); first += kPart) {
        const QStringList part = values.mid(first, kPart);
        const QStringList marks(part.size(), QStringLiteral("?"));
        fold(conn.query(sql.arg(marks.join(QLatin1Char(','))),
                        db::Params(part.cbegin(), part.cend())));
    }
}

}  // namespace

StyleProcesses readStyleProcesses(db::Connection& conn, const QString& style) {
    StyleProcesses s;
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT ") + kProcessColumns + QStringLiteral(" WHERE KuanHao = ?"),
        {style});
    for (int r = 0; r < rows.size(); ++r)
        addProcess(s.rates, s.names, rows, r);
    return s;
}

void NewestSizeRatios::load(db::Connection& conn, const QStringList& styles) {
    const QStringList missing = unknown(styles, styles_);
    inParts(conn,
            QStringLiteral("SELECT R.KuanHao, R.GongXu, R.ChiMa, R.ChiMaBL FROM ChiMaPrice R "
                           "WHERE ") +
                newestSizeRatio(conn, QStringLiteral("R")) +
                QStringLiteral(" AND R.KuanHao IN (%1)"),
            missing, [&](const db::Rows& rows) {
                const int cStyle = rows.column(QStringLiteral("KuanHao"));
                const int cProcess = rows.column(QStringLiteral("GongXu"));
                const int cSize = rows.column(QStringLiteral("ChiMa"));
                const int cRatio = rows.column(QStringLiteral("ChiMaBL"));
                for (int r = 0; r < rows.size(); ++r) {
                    // A row without a process or size is met by no bundle.
                    const QVariant process = rows.value(r, cProcess);
                    const QVariant size = rows.value(r, cSize);
                    if (process.isNull() || size.isNull())
                        continue;
                    // Keeps the raw value only; ratio() converts it on the first request.
                    styles_[rows.value(r, cStyle).toString()]
                        .sizes_[{process.toInt(), size.toString()}]
                        .value = rows.value(r, cRatio);
                }
            });
    // Gives styles without ratio rows an empty entry, so the next load() doesn't query them again.
    for (const QString& s : missing)
        styles_[s];
}

std::optional<Decimal> NewestSizeRatios::Style::ratio(int process, const QString& size) {
    const auto it = sizes_.find({process, size});
    if (it == sizes_.end())
        return std::nullopt;
    // The flag, not the ratio, tells whether the value was converted, because a NULL leaves the
    // ratio empty for good.
    if (!it->read) {
        if (!it->value.isNull())
            it->ratio = Decimal::fromVariant(it->value);
        it->read = true;
    }
    return it->ratio;
}

}  // namespace quillon

namespace quillon {

const ProcessRate* StylePrices::Style::process(int signedProcess) const {
    // Rework carries a negative number but shares the rates of its process: -7 finds process 7.
    // The pointer leads into rates and lasts only while that hash is unchanged.
    const auto p = rates.constFind(std::abs(signedProcess));
    return p == rates.cend() ? nullptr : &*p;
}

StylePrices::Style::Key StylePrices::Style::keyOf(const CapturedWork& w, qint64 kind,
                                                  bool perPiece) {
    // A missing ratio needs a key of its own, or it would share the price of a ratio of 0. The
    // process keeps its sign here, so -7 and 7 are priced apart.
    constexpr qint64 kNoRatio = std::numeric_limits<qint64>::min();
    return Key{w.process, w.priceLevel, perPiece ? -1 : w.quantity.units(),
               w.ratio ? w.ratio->units() : kNoRatio, kind};
}

std::optional<AmountSplit> StylePrices::Style::split(const CapturedWork& work, RateUnit unit) {
    // Kinds 0 and 1 are amounts per piece and per dozen; unitPrice() uses 2, so its entries never
    // meet these.
    const Key key = keyOf(work, unit == RateUnit::Dozen ? 1 : 0, false);
    auto known = memo_.constFind(key);
    // An empty result is stored as well, so work that can't be priced is tried only once per key.
    if (known == memo_.cend())
        known = memo_.insert(key, pieceSplit(process(work.process), work, unit));
    return *known;
}

std::optional<Decimal> StylePrices::Style::amount(const CapturedWork& work, RateUnit unit) {
    const std::optional<AmountSplit> s = split(work, unit);
    return s ? std::optional<Decimal>(s->total()) : std::nullopt;
}

std::optional<Decimal> StylePrices::Style::unitPrice(const CapturedWork& work) {
    // The quantity is left out of the key, so bundles of 10 and 25 pieces share one unit price.
    const Key key = keyOf(work, 2, true);
    auto known = memo_.constFind(key);
    if (known == memo_.cend()) {
        const std::optional<Decimal> price = quillon::unitPrice(process(work.process), work);
        // The memo holds splits, so the price travels in base and is read back from there.
        known = memo_.insert(
            key, price ? std::optional<AmountSplit>(AmountSplit{*price, {}}) : std::nullopt);
    }
    return *known ? std::optional<Decimal>((*known)->base) : std::nullopt;
}

void StylePrices::load(const QStringList& styles) {
    const QStringList missing = unknown(styles, styles_);
    QHash<QString, Style> read;
    inParts(conn_,
            QStringLiteral("SELECT KuanHao, ") + kProcessColumns +
                QStringLiteral(" WHERE KuanHao IN (%1)"),
            missing, [&](const db::Rows& rows) {
                for (int r = 0; r < rows.size(); ++r) {
                    Style& s = read[rows.value(r, QStringLiteral("KuanHao")).toString()];
                    addProcess(s.rates, s.names, rows, r);
                }
            });
    // Goes through the styles asked for, not the rows found: one without processes gets an empty
    // Style and of() won't query it.
    for (const QString& s : missing)
        styles_.insert(s, read.value(s));
}

StylePrices::Style& StylePrices::of(const QString& style) {
    auto it = styles_.find(style);
    if (it != styles_.end())
        return *it;
    StyleProcesses read = readStyleProcesses(conn_, style);
    Style s;
    s.rates = std::move(read.rates);
    s.names = std::move(read.names);
    // A later insert may move the hash's entries, so the reference is good only until another
    // style is added or clear() runs.
    return *styles_.insert(style, std::move(s));
}

}  // namespace quillon
