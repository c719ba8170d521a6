#pragma once

#include <QString>

#include "masterdata/stylegrid.h"
#include "masterdata/stylestore.h"

namespace quillon {

// What the process dialogs of the style editor read and change in it: its process grid, the
// current row, the cutting price, and the refresh after a change.
class StyleEditorAccess {
public:
    virtual ~StyleEditorAccess() = default;
    virtual StyleGrid& editedGrid() = 0;
    virtual int editedRow() const = 0;
    // The style selected in the editor's list; empty in XZKH.
    virtual QString editedStyle() const = 0;
    virtual QString cutPrice() const = 0;
    virtual void setCutPrice(const QString& text) = 0;
    // Shows the grid again with its total line and puts the focus on a cell (row -1: none).
    virtual void gridChanged(int row, int column) = 0;
};

// The ticks of the copy dialog.
struct CopyChoices {
    bool names = true;
    bool rates = true;
    bool fuDong = true;
    bool fanGong = true;
    bool receiving = true;
    bool printType = true;
    bool remarks = true;
    bool cutPrice = true;
};

// Copies the chosen fields of `source` into the grid: as many rows as the source has,
// numbered 1..n, unticked fields keeping the grid's earlier values. Returns the refusal,
// empty when copied.
QString copyProcesses(const std::optional<LoadedStyle>& source, const CopyChoices& choices,
                      StyleGrid& grid, QString& cutPrice);

}  // namespace quillon
