#pragma once

#include <QString>
#include <QStringList>

namespace quillon {

// What the partner-unit editor needs of the window that opened it (the unit list or the unit
// chooser): the current record and group, and a reload after a save.
class UnitOpener {
public:
    virtual ~UnitOpener() = default;
    // The FLCode of the current row; empty when there is none.
    virtual QString currentUnitCode() const = 0;
    virtual QString currentGroup() const = 0;
    virtual void setCurrentGroup(const QString& group) = 0;
    virtual void LoadBtypeGroup() = 0;
};

// What the record-moving window needs of the unit list it was opened from (its owner).
class UnitMoveSource {
public:
    virtual ~UnitMoveSource() = default;
    // The FLCode of every row whose move mark is checked, in list order.
    virtual QStringList checkedUnitCodes() const = 0;
    virtual void LoadBtypeGroup() = 0;
};

}  // namespace quillon
