#pragma once

#include <QDialog>
#include <array>

#include "masterdata/partnerunits.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace quillon {

class TXPButton;
class UnitOpener;

// "单位信息": adds, copies, modifies or classifies one partner unit. The mode comes from the
// context ("DWXX_XZ", "DWXX_XZ__", "DWXX_XG", "DWXX_FL", "DWSL_XZ"); the opener gives the
// current record and group and is reloaded after each save.
class TFdwxxxz : public QDialog {
    Q_OBJECT
public:
    TFdwxxxz(const WindowContext& context, UnitOpener& opener, QWidget* parent = nullptr);

    QString editorMode() const { return mode_; }
    // Checks and saves; a refusal or failure is shown and the input stays.
    void QDClick();
    void LPZClick();

    std::array<QLineEdit*, 10> DW{};
    std::array<QLabel*, 10> DWL{};
    QLabel* PYML = nullptr;
    QLabel* PYM = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;
    QCheckBox* BHDZC = nullptr;
    QToolButton* LPZ = nullptr;

private:
    UnitEdit edit() const;
    void fillFrom(const PartnerUnit& unit);

    WindowContext context_;
    UnitOpener& opener_;
    UnitColumns columns_;
    QString mode_;
    QString selectedCode_;
    QString targetGroup_;
};

}  // namespace quillon
