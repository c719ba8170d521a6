#pragma once

#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QLabel;
class QTableView;

namespace quillon {

class OrderChoice;
class TXPButton;

// A look-up of the order chosen by 款号 and 订单号 into a grid, printed through the common print
// dialog under its print code and exported to Excel by the hidden 导出 button (which only the
// print dialog clicks).
class OrderLookupForm : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    // 刷 新: the chosen order's look-up.
    virtual void ShuaXinClick() = 0;
    void DYClick();
    virtual void BitBtn10Click() = 0;

    QString printOwner() const override { return owner_; }
    QString printCaption() const override { return windowTitle(); }
    void exportExcel(const QString& printCode) override;

    QLabel* DDHL = nullptr;
    QComboBox* DDH = nullptr;
    QLabel* KHL = nullptr;
    QComboBox* KH = nullptr;
    TXPButton* ShuaXin = nullptr;
    QTableView* StringGrid1 = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* TC = nullptr;
    TXPButton* BitBtn10 = nullptr;

protected:
    struct Design {
        const char* name;  // the window's object name ("Fsmcf")
        QString owner;     // what the print templates are kept under ("TFsmcf")
        QString title;
        QString printCode;
        QString orderCaption;
        QString styleCaption;
    };
    // Makes the choice's captions, boxes and 刷 新; the window then makes its own controls and
    // the grid, and calls addButtons.
    OrderLookupForm(const WindowContext& context, const Design& design);

    // 打印(P), 退出(Q) and the hidden 导出, with their keys.
    void addButtons();
    // Whether showing the window lists the orders to choose from.
    virtual bool choosesOrder() const { return true; }
    void showEvent(QShowEvent* e) override;

    WindowContext context_;
    OrderChoice* orders_ = nullptr;
    QString templateSettings_;  // of the print under way

private:
    QString owner_;
    QString printCode_;
};

}  // namespace quillon
