#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "masterdata/partnerunits.h"
#include "masterdata/unitgrid.h"
#include "masterdata/unitopener.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

namespace quillon {

class TXPButton;
class TFdwxxSL;

// What a window that opens the partner-unit chooser implements. The chooser calls the one
// that its mode names when the user chooses, and nothing under any other mode.
class UnitChooserClient {
public:
    virtual ~UnitChooserClient() = default;
    // "XZDD": the customer box gets DW1 of the chosen unit, whatever the name column is.
    virtual void setCustomerName(const QString& name) { Q_UNUSED(name); }
    // "XZWF", "XZWF_ZP": the chosen unit by its code, under the prefix "DW".
    virtual void SetPartnerUnit(const QString& prefix, const QString& code) {
        Q_UNUSED(prefix);
        Q_UNUSED(code);
    }
    // "SHRBB": the codes of the selected units, trimmed, top to bottom (before the chooser
    // closes) …
    virtual void fillUnitList(const QStringList& codes) { Q_UNUSED(codes); }
    // … and, once it has closed, the report over them.
    virtual void runUnitReport() {}
};

// What 选 中(S) does under a mode.
enum class UnitChoice { None, CustomerName, PartnerUnit, UnitList };
UnitChoice unitChoiceOf(const QString& mode);

// Sets BillMode to the mode, shows a new chooser modally for the opener and destroys it; under
// "SHRBB" the opener's report runs after the chooser has closed when units were chosen.
void ShowUnitChooser(const QString& mode, UnitChooserClient& opener);
// The same with the opener's context (its connection, state, prompts; its owner as parent).
void ShowUnitChooser(const WindowContext& context, const QString& mode, UnitChooserClient& opener);
// The chooser while one is shown; null otherwise. For tests.
TFdwxxSL* unitChooser();

// "单位选择": picks a partner unit, or several for the receiving report, one category at a
// time, with a clickable category path and a search over every category.
class TFdwxxSL : public UnitBrowser {
    Q_OBJECT
public:
    TFdwxxSL(const WindowContext& context, UnitChooserClient& opener, QWidget* parent = nullptr);

    // UnitOpener (the editor adds into the current group and reloads the list)
    void LoadBtypeGroup() override;

    QString mode() const { return mode_; }
    // The layout row's remembered code lives in Memory__ for modes ending in "__".
    bool usesSecondMemory() const;
    // The code of path button n (1-8); empty when the button does nothing.
    QString pathCode(int n) const;
    // The codes of the selected rows, top to bottom.
    QStringList selectedCodes() const;
    // Makes the row with the code current and runs the row click; false if none.
    bool selectCode(const QString& code);
    // Units were handed to the opener's list; its report runs once the chooser has closed.
    bool reportPending() const { return reportPending_; }

    void StringGrid1Click();
    void enterCategory();
    void goUp() override;
    void OpenPathLevel(int n);
    void CXClick();
    void FKClick();
    void XZClick();
    void ZJClick();

    std::array<QToolButton*, 8> SButton{};
    TXPButton* XZ = nullptr;
    TXPButton* ZJ = nullptr;

    static constexpr int kPayableColumn = 12;
    static constexpr int kReceivableColumn = 13;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    bool currentIsCategory() const;
    void fill(const QList<PartnerUnit>& list) override;
    void showPath();
    void placePathButtons();
    // Shows the group and makes `code` current (the first row when it is not listed).
    void openGroup(const QString& group, const QString& code);
    void activateRow();
    void setSearching(bool on);

    UnitChooserClient& opener_;
    QString mode_;
    bool reportPending_ = false;
};

}  // namespace quillon
