#include "reports/stylerates.h"

#include "platform/db/connection.h"

namespace quillon {

namespace {

std::optional<Rate> rateOrNull(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    return Rate::fromVariant(v);
}

}  // namespace

QString newestSizeRatio(db::Connection& conn, const QString& alias) {
    const QString at = conn.dialect().rowPosition();
    return QStringLiteral(
               "NOT EXISTS (SELECT 1 FROM ChiMaPrice N%1 WHERE N%1.KuanHao = %1.KuanHao "
               "AND N%1.GongXu = %1.GongXu AND N%1.ChiMa = %1.ChiMa "
               "AND N%1.%2 > %1.%2)")
        .arg(alias, at);
}

StyleProcesses readStyleProcesses(db::Connection& conn, const QString& style) {
    StyleProcesses s;
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT GongXuHao, GongXuMing, JiaGe1, JiaGe2, JiaGe3, FuDongBiLi, "
                       "FanGongBiLi FROM STYLE WHERE KuanHao = ?"),
        {style});
    for (int r = 0; r < rows.size(); ++r) {
        ProcessRate p;
        p.levels = {rateOrNull(rows.value(r, QStringLiteral("JiaGe1"))),
                    rateOrNull(rows.value(r, QStringLiteral("JiaGe2"))),
                    rateOrNull(rows.value(r, QStringLiteral("JiaGe3")))};
        // A NULL percentage counts as none.
        p.floatPercent = rows.decimal(r, QStringLiteral("FuDongBiLi"));
        p.reworkPercent = rows.decimal(r, QStringLiteral("FanGongBiLi"));
        const int no = int(rows.integer(r, QStringLiteral("GongXuHao")));
        s.rates.insert(no, p);
        s.names.insert(no, rows.text(r, QStringLiteral("GongXuMing")).trimmed());
    }
    return s;
}

}  // namespace quillon
