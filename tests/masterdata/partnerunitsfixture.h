#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "masterdata/partnerunits.h"
#include "platform/db/connection.h"

namespace quillon::test {

// The caption cache of a new account set: DW0 单位编号, DW1 单位名称, both indices at DW1
// (or at `nameColumn`).
inline QHash<int, QString> unitCaptionCache(int nameColumn = 1) {
    QHash<int, QString> row2{{0, QStringLiteral("单位编号")}, {1, QStringLiteral("单位名称")}};
    for (int i = 2; i < 10; ++i)
        row2.insert(i, QStringLiteral("单位%1").arg(i));
    row2.insert(100, QString::number(nameColumn) + QString::number(nameColumn) +
                         QStringLiteral("00000000"));
    return row2;
}

// A Btype row: code, group, YN, PaiLie (< 0: NULL), DW0, DW1, PinYin.
inline void addUnit(db::Connection& conn, const QString& code, const QString& group, int yn,
                    int paiLie, const QString& dw0, const QString& dw1, const QString& pinYin = {},
                    const QString& total = {}) {
    conn.exec(QStringLiteral("INSERT INTO Btype (FLCode, FLGroup, YN, PaiLie, DW0, DW1, PinYin, "
                             "Total) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {code, group, yn, paiLie < 0 ? QVariant() : QVariant(paiLie), dw0, dw1, pinYin,
               total.isEmpty() ? QVariant() : QVariant(total)});
}

// Rows as "FLCode FLGroup YN PaiLie DW1", by code.
inline QStringList unitRows(db::Connection& conn) {
    const db::Rows rows = conn.query(QStringLiteral(
        "SELECT FLCode, FLGroup, COALESCE(YN, 0) AS YN, PaiLie, DW1 FROM Btype ORDER BY FLCode"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(rows.text(r, QStringLiteral("FLCode")),
                        rows.text(r, QStringLiteral("FLGroup")), rows.text(r, QStringLiteral("YN")),
                        rows.text(r, QStringLiteral("PaiLie")),
                        rows.text(r, QStringLiteral("DW1")));
    return out;
}

inline std::array<QString, 10> unitFields(const QString& dw0, const QString& dw1) {
    std::array<QString, 10> f;
    f[0] = dw0;
    f[1] = dw1;
    return f;
}

}  // namespace quillon::test
