#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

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

// The newest ratio of every process and size of some styles (what a join with the condition
// above meets), read in one statement: a long read looks its rows' ratios up here rather than
// joining the ratios once per row.
class NewestSizeRatios {
public:
    // Reads the ratios of the styles not read yet.
    void load(db::Connection& conn, const QStringList& styles);

    class Style {
    public:
        // The ratio of a process (its number without sign) and size as the ratio row gives
        // it; none without a row or with a NULL ratio.
        std::optional<Decimal> ratio(int process, const QString& size);

    private:
        friend class NewestSizeRatios;
        struct Stored {
            QVariant value;
            bool read = false;  // converted when first asked for: an unused value never is
            std::optional<Decimal> ratio;
        };
        QHash<std::pair<int, QString>, Stored> sizes_;
    };
    // The ratios of a style loaded before (none for a style without any).
    Style& of(const QString& style) { return styles_[style]; }

private:
    QHash<QString, Style> styles_;
};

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
    // Reads the styles not met yet in one statement.
    void load(const QStringList& styles);
    void clear() { styles_.clear(); }

private:
    db::Connection& conn_;
    QHash<QString, Style> styles_;
};

}  // namespace quillon
