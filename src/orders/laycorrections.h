#pragma once

#include <QList>
#include <QString>

#include "platform/core/error.h"

namespace quillon {

namespace db {
class Connection;
}
struct LogAuthor;

// The two corrections of the cutting menu: removing an order's last lay and changing a
// bundle's piece count. Each re-runs its checks in its own transaction under the order's lock.
class LayCorrections {
public:
    static constexpr int kMaxBundleCount = 32768;

    explicit LayCorrections(db::Connection& conn) : conn_(conn) {}

    // The largest lay among the order's bundles; 0 when none.
    int lastLay(const QString& order);
    // The lay numbers found among the order's bundles, ascending.
    QList<int> lays(const QString& order);
    // The bundle numbers of one lay, ascending.
    QList<qint64> bundles(const QString& order, int lay);
    // A bundle's piece count as stored; empty when there is no such bundle.
    QString bundleCount(const QString& order, int lay, qint64 bundle);
    // FCut.ZongChuangCi of the order's lay; empty when there is no FCut row.
    QString globalLay(const QString& order, int lay);
    // Refusal of the last lay's deletion as Error; false when the lay has no bundle.
    bool checkDeleteLastLay(const QString& order, int lay);
    // Deletes the lay's bundles and its FCut row, with the log row.
    void deleteLastLay(const QString& order, const QString& style, int lay,
                       const LogAuthor& author);
    // Validates a typed count: a whole number 0-32768.
    static int countOf(const QString& text);
    // Sets the count on the bundle and its captured rows; marker rows stay.
    void changeBundleCount(const QString& order, const QString& style, int lay, int bundle,
                           const QString& count, const LogAuthor& author);

private:
    db::Connection& conn_;
};

}  // namespace quillon
