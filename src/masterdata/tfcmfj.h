#pragma once

#include <QList>

#include "masterdata/processcopy.h"
#include "masterdata/sizeratios.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace quillon {

namespace kit {
class EntryGrid;
}

class TXPButton;

// "尺码分价": the rate ratio per size of the editor's current process. The ratios are stored
// by the dialog itself, all checked first, in one transaction. Read-only when rates may not be
// edited (no right, or 核定工价).
class TFcmfj : public QuillonForm {
    Q_OBJECT
public:
    struct Options {
        bool viewRates = true;
        bool editable = true;
        bool multiPrice = true;
    };
    TFcmfj(const WindowContext& context, StyleEditorAccess& editor, Options options,
           QWidget* parent = nullptr);

    // Reads the sizes and ratios of the editor's style and current process.
    void fill();
    // The grid's sizes and ratios as typed.
    QList<SizeRatio> rows() const;
    // Computes the rate columns from the real rates of the editor's row.
    void compute();
    void QDClick();

    QLineEdit* KH = nullptr;
    QLineEdit* GXH = nullptr;
    QLineEdit* GJ1 = nullptr;
    QLineEdit* GJ2 = nullptr;
    QLineEdit* GJ3 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    WindowContext context_;
    StyleEditorAccess& editor_;
    Options options_;
    int process_ = 0;
    bool filling_ = false;
    bool typed_ = false;               // ratios typed since the window opened
    kit::EntryGrid* entry_ = nullptr;  // the grid's typing
};

}  // namespace quillon
