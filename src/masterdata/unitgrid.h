#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "masterdata/partnerunits.h"
#include "masterdata/unitopener.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace quillon {

class TXPButton;

// The parts the unit list and the unit chooser share: both show one group of partner units in
// a grid whose column 0 holds the row number (with "->" on categories) and the unit's code.

// The search kinds: by the first and second name column, and by pinyin.
QStringList unitSearchChoices(const UnitColumns& columns);
// 行号, the ten unit columns and 拼音码; the caller appends its own columns.
QStringList unitGridHeaders(const UnitColumns& columns);
// The code kept on the row; empty for none.
QString unitCodeAt(const QTableWidget* grid, int row);
// Writes the unit into the row: its fields, pinyin and `extra`, the category mark and code.
void setUnitRow(QTableWidget* grid, int row, const PartnerUnit& unit,
                const QStringList& extra = {});
// The codes of the rows in the order shown.
QStringList shownUnitCodes(const QTableWidget* grid);
// The row that holds the code; -1 when none does.
int unitRowOf(const QTableWidget* grid, const QString& code);
// Puts `name` at the level of `group` in the path, dropping the levels below it.
void setPathEntry(QStringList& path, const QString& group, const QString& name);

// What the unit list and the unit chooser have in common: the search bar, the path, the grid
// of one group and the way up. Each window makes the widgets itself, in its own layout.
class UnitBrowser : public QuillonForm, public UnitOpener {
    Q_OBJECT
public:
    // UnitOpener
    QString currentUnitCode() const override;
    QString currentGroup() const override { return currentGroup_; }
    void setCurrentGroup(const QString& group) override { currentGroup_ = group; }

    // The codes of the list in the order shown.
    QStringList shownCodes() const;
    bool searching() const;
    QStringList categoryPath() const { return path_; }

    // Leaves the window at the root, else goes up one group; nothing while searching.
    void TCClick();
    virtual void goUp() = 0;

    QComboBox* CX_CBox = nullptr;
    QLineEdit* CX_Edit = nullptr;
    TXPButton* CX = nullptr;
    TXPButton* FK = nullptr;
    QLabel* FLLJL = nullptr;
    QLabel* FLLJ = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    TXPButton* ZL = nullptr;
    TXPButton* TC = nullptr;

protected:
    UnitBrowser(const QString& title, const WindowContext& context, QWidget* parent);

    // The search bar (kind, text, 查询, 返回) and the path bar (分类路径 and the path); the
    // window adds its own buttons after the path.
    QHBoxLayout* searchBar();
    QHBoxLayout* pathBar();

    // Shows the units found for the search text, at the root; false (nothing changed) when
    // the text is empty or the search failed.
    bool findUnits();
    virtual void fill(const QList<PartnerUnit>& list) = 0;

    PartnerUnits units(db::Connection& conn);
    // A step through the window\'s runner; false when it failed (the user was told).
    bool guarded(const std::function<void(db::Connection&)>& action);
    std::optional<PartnerUnit> currentUnit();

    WindowContext context_;
    UnitColumns columns_;
    QString currentGroup_ = QString(kUnitRoot);
    QStringList path_;
    QString remembered_;
    int searchIndex_ = 0;
    bool shownOnce_ = false;
};

}  // namespace quillon
