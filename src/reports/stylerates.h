#pragma once

#include <QHash>
#include <QString>
#include <limits>

#include "domain/valuation.h"

namespace quillon {

namespace db {
class Connection;
}

// The processes of a style as the style table lists them: their rates and names.
struct StyleProcesses {
    StyleRates rates;
    QHash<int, QString> names;
};
StyleProcesses readStyleProcesses(db::Connection& conn, const QString& style);

// The condition that makes a join of ChiMaPrice under `alias` meet only the newest ratio of
// its style, process and size: an account set may hold one size twice, and its work is paid
// once.
QString newestSizeRatio(db::Connection& conn, const QString& alias);

// The styles met by a run, read once each, with the prices of the row kinds met so far: the
// rows of a style repeat the same processes, levels, quantities and ratios over and over, so
// each kind is valued once.
class StylePrices {
public:
    class Style {
    public:
        StyleRates rates;
        QHash<int, QString> names;

        // The process of a signed process number; nullptr when the style lacks it.
        const ProcessRate* process(int signedProcess) const;
        std::optional<Decimal> amount(const CapturedWork& work, RateUnit unit);
        std::optional<AmountSplit> split(const CapturedWork& work, RateUnit unit);
        std::optional<Decimal> unitPrice(const CapturedWork& work);

    private:
        struct Key {
            qint64 process, level, quantity, ratio, kind;
            bool operator==(const Key&) const = default;
            friend size_t qHash(const Key& k, size_t seed = 0) {
                return qHashMulti(seed, k.process, k.level, k.quantity, k.ratio, k.kind);
            }
        };
        static Key keyOf(const CapturedWork& work, qint64 kind, bool perPiece);
        QHash<Key, std::optional<AmountSplit>> memo_;
    };

    explicit StylePrices(db::Connection& conn) : conn_(conn) {}
    Style& of(const QString& style);
    void clear() { styles_.clear(); }

private:
    db::Connection& conn_;
    QHash<QString, Style> styles_;
};

}  // namespace quillon
