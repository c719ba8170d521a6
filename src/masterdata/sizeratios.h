#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/db/connection.h"

namespace quillon {

// One size of the size-ratio dialog; the ratio as typed, empty for none.
struct SizeRatio {
    QString size;
    QString ratio;
};

// The rate ratios by size of one process of a style (ChiMaPrice). Sizes come from the bundles
// of the style's orders and from the ratios stored, each once, by the lowest size-master Code
// of its name, sizes the master lacks first.
class SizeRatios {
public:
    explicit SizeRatios(db::Connection& conn) : conn_(conn) {}

    QList<SizeRatio> read(const QString& style, int process);
    // Checks every ratio (a number of at most 4 decimals, not below 0), then replaces the
    // process's ratios in one transaction. Returns the refusal, empty when stored.
    QString save(const QString& style, int process, const QList<SizeRatio>& rows);
    // rate × ratio as the computed columns show it: empty for zero or no number.
    static QString product(const QString& rate, const QString& ratio);

private:
    db::Connection& conn_;
};

// The process-name dictionary (GongXuMing).
class ProcessNames {
public:
    explicit ProcessNames(db::Connection& conn) : conn_(conn) {}

    // The names in their order.
    QStringList read();
    // Adds a name after the last; returns the refusal, empty when added. Duplicates are allowed.
    QString add(const QString& name);
    // Deletes every entry of that name.
    void remove(const QString& name);
    // Stores the positions 1..n of the names in one transaction.
    void saveOrder(const QStringList& names);

private:
    db::Connection& conn_;
};

}  // namespace quillon
