#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "platform/core/decimal.h"
#include "platform/db/connection.h"

namespace quillon {

struct LogAuthor;

// The root of the partner-unit tree: its group code and its name.
inline constexpr const char* kUnitRoot = "00000";
QString unitRootName();  // "全部单位"
// The longest code: eight levels of five digits.
inline constexpr int kUnitCodeLength = 40;
// The longest unit field, in GBK bytes, as a new account set declares DW0-DW9.
inline constexpr int kUnitFieldBytes = 40;
// Serialises every change of Btype (and of its column configuration) between desktops: codes,
// positions, the unique name and column lengths are decided while it is held.
inline constexpr qint64 kBtypeLockKey = 0x42545950;  // "BTYP"

// The captions of DW0-DW9 and which of them is the name and which feeds the pinyin initials,
// from the column-caption cache (cells 0-9 and 100 "<name digit><pinyin digit>…").
struct UnitColumns {
    std::array<QString, 10> captions;
    int nameColumn = 1;
    int pinyinColumn = 1;
    // The declared length of DW0-DW9 in GBK bytes (see readUnitFieldLengths).
    std::array<int, 10> lengths{kUnitFieldBytes, kUnitFieldBytes, kUnitFieldBytes, kUnitFieldBytes,
                                kUnitFieldBytes, kUnitFieldBytes, kUnitFieldBytes, kUnitFieldBytes,
                                kUnitFieldBytes, kUnitFieldBytes};

    static UnitColumns fromCache(const QHash<int, QString>& row2);
    QString nameCaption() const { return captions[size_t(nameColumn)]; }
};

// One Btype record.
struct PartnerUnit {
    QString code;
    QString group;
    bool category = false;
    std::optional<int> paiLie;
    std::array<QString, 10> dw;
    QString pinYin;
    Decimal total;
};

struct UnitCategoryNode {
    QString code;
    QString name;
    QList<UnitCategoryNode> children;
};

// 1 for the root, else one more than the number of five-digit blocks.
int GroupLevel(const QString& group);
// Arranges categories (code, group, name; in sibling order) below the root by their group,
// whatever the order in which parents and children come. A category whose parent is not among
// them stands below the root.
QList<UnitCategoryNode> buildUnitCategoryTree(const QList<PartnerUnit>& categories, int nameColumn);
// The next code of a group whose largest code is `largest` (empty: the group has none).
QString nextUnitCode(const QString& group, const QString& largest);
// The declared lengths of Btype.DW0-DW9 (kUnitFieldBytes where the catalogue gives none).
std::array<int, 10> readUnitFieldLengths(db::Connection& conn);

// What the editor does with a record.
enum class UnitEdit { Add, Modify, Classify };

struct UnitResult {
    bool ok = false;
    QString message;      // the refusal to show; empty when ok
    QString code;         // the record added or changed
    QString targetGroup;  // the group the opener shows afterwards

    static UnitResult refused(const QString& message) { return {false, message, {}, {}}; }
};

// What a delete did.
struct UnitRemoval {
    bool ok = false;
    QString message;       // the refusal; empty when ok
    bool movedUp = false;  // the group lost its last member and is a plain unit again
    QString group;         // the group to show afterwards
};

// One unit a move gave a new code.
struct UnitMove {
    QString oldCode;
    QString newCode;
    QString name;
};

struct UnitMoveResult {
    bool ok = false;
    QString message;  // the refusal; empty when ok
    QList<UnitMove> moved;
};

// The partner-unit table Btype: reading, the tree, the editor's checks and saves, deletion and
// ordering. Every change runs in one transaction under one lock, so codes, positions and the
// unique name are decided with the table as it stands. Database errors throw db::DbError.
class PartnerUnits {
public:
    PartnerUnits(db::Connection& conn, UnitColumns columns)
        : conn_(conn), columns_(std::move(columns)) {}

    const UnitColumns& columns() const { return columns_; }

    // The members of a group in list order (position, then code).
    QList<PartnerUnit> loadGroup(const QString& group);
    std::optional<PartnerUnit> find(const QString& code);
    // Plain units of every group whose DW0 (field 0), DW1 (1) or PinYin (2) contains the text
    // literally and without regard to case; empty text finds nothing.
    QList<PartnerUnit> search(int field, const QString& text);
    QList<UnitCategoryNode> categoryTree();
    // "全部单位" and the names of the categories down to the group (one entry per level).
    QStringList categoryPath(const QString& group);
    // The code a new record of the group would get now.
    QString allocateCode(const QString& group);

    // The editor's checks, in their order: the name, field lengths, the group's last code, the
    // unique name, a record classified meanwhile. Fields are compared trimmed.
    UnitResult validate(UnitEdit edit, const QString& selectedCode, const QString& targetGroup,
                        const std::array<QString, 10>& fields);
    // Checks again and stores, with its log row, in one transaction under the table's lock.
    UnitResult save(UnitEdit edit, const QString& selectedCode, const QString& targetGroup,
                    const std::array<QString, 10>& fields, const QString& pinYin,
                    const QString& mode, const LogAuthor& author);
    // A category's first-level refusal, asked before the editor opens for classifying.
    std::optional<QString> classifyRefusal(const QString& code);
    UnitRemoval remove(const QString& code);
    // PaiLie 1…n in the given order, in one transaction.
    void saveOrder(const QStringList& codes);
    // Every record's PinYin from the first 40 characters of DW<sourceColumn>, in one
    // transaction. Returns the number of records changed.
    int recomputePinYin(int sourceColumn);

    // True when outsourcing records name the unit.
    bool referenced(const QString& code);
    // Moves plain units (in the given order) into the category `target` (or the root), in one
    // transaction under the table's lock: units already there keep their code, the others get
    // the group's next codes, and every record that names them follows. Refuses, changing
    // nothing, when a unit is gone or a category, the target is no longer a category, the
    // group is full, or a new code does not fit where the unit is named.
    UnitMoveResult move(const QStringList& codes, const QString& target, const LogAuthor& author);

private:
    std::optional<QString> checkRecord(UnitEdit edit, const QString& selectedCode,
                                       const QString& targetGroup,
                                       const std::array<QString, 10>& fields);
    bool nameTaken(const QString& name, const QString& except);
    // A category left without members is a plain unit again; true when it was one.
    bool demoteIfEmpty(const QString& group);
    QList<PartnerUnit> read(const QString& where, const db::Params& params = {});

    db::Connection& conn_;
    UnitColumns columns_;
};

// "#,##0.00" of an amount; the empty text for zero.
QString unitAmountText(Decimal amount);

}  // namespace quillon
