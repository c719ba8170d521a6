#pragma once

#include "admin/unitcolumns.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QTableWidget;

namespace quillon {

class TXPButton;

// "列配置": the captions, lengths, unique column and pinyin source of the partner units'
// columns DW0 … DW9. Opened by the unit editor under the mode "DWXX" only.
class TFlpz : public QuillonForm {
    Q_OBJECT
public:
    explicit TFlpz(const WindowContext& context);
    // The window for the context's mode, or nullptr after telling the user that it serves
    // the partner units only.
    static TFlpz* open(const WindowContext& context);

    enum Column { Field, Caption, Length, Unique, PinYin };

    void QDClick();

    QTableWidget* StringGrid1 = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

private:
    void fill();
    // A tick clears the other ticks of its column.
    void keepOneTick(int row, int column);

    WindowContext context_;
    QList<UnitColumnRow> loaded_;
};

}  // namespace quillon
