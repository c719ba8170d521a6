#pragma once

#include <QHash>
#include <QSize>

#include "orders/cuttinglist.h"
#include "orders/lays.h"
#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace quillon {

namespace db {
class Connection;
}

// What the two cutting sheets (the colour × size grid and the list of rows) share: the heading,
// the lay's head fields and their grid, the head as the cutting list prints it, the lay numbers
// an order gets next, the lays to change and the print values of the head.
class CutSheetForm : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    bool changeMode() const { return changeMode_; }
    bool newNumbering() const { return !changeMode() && context_.bt2 == QStringLiteral("新扎"); }
    virtual CuttingListHead listHead() const;
    // The save; true when the lay was written (the window then closes).
    virtual bool BCClick() = 0;
    // The hidden export: the cutting list into a workbook the user names.
    virtual void BitBtn20Click() = 0;

    QString printCaption() const override { return windowTitle(); }
    void exportExcel(const QString& printCode) override;

    QLabel *BT = nullptr, *BT2 = nullptr;
    QComboBox *DDH = nullptr, *KH = nullptr, *CC_XG = nullptr, *CCZB = nullptr;
    QLineEdit *CC = nullptr, *QSZH = nullptr, *ZHZH = nullptr, *CS = nullptr, *ZCC = nullptr;
    QLineEdit *ZY = nullptr, *ZDGH = nullptr;
    QDateEdit* CCRQ = nullptr;

protected:
    struct Design {
        const char* name;  // the window's object name
        QString newTitle;
        QString changeTitle;
        QString changeMode;  // the mode that changes a stored lay
        QSize size;
    };
    // Makes the heading and the fields of the order, style, lay and bundle range; the window
    // makes the rest of the head in its own order (CS, ZCC, CCZB, ZY, ZDGH and makeDateField
    // for CCRQ).
    CutSheetForm(const WindowContext& context, const Design& design);

    QLineEdit* makeReadOnly(const char* name);
    QComboBox* makeCombo(const char* name, bool editable);
    QDateEdit* makeDateField();
    // The head's grid with its first row (order, style, lay, total lays) and the bundle range at
    // row 1 columns 0 and 1; the window adds the rest with addPair.
    QGridLayout* headGrid();
    static void addPair(QGridLayout* grid, int row, int column, const QString& caption,
                        QWidget* field);

    QChar layNumbering() const;
    QDate workingDay() const;
    // A new order's numbering: lay 1 from bundle 1 under the next order number.
    void startNewNumbering(db::Connection& conn);
    // The next lay of `order` into the head; nothing when the order is unknown.
    std::optional<LayNumbers> showNextLay(db::Connection& conn, const QString& order);
    // The lays of the order (empty: none found) to choose from in CC_XG when changing a lay;
    // filling the list loads no lay.
    void listLays(db::Connection& conn, const QString& order);
    // A stored lay's head into the fields.
    void showStoredHead(const Lay& stored, int lay);
    // The print values every cutting list has after its own: the operator, the order's and
    // style's values, the template's settings.
    QVariant sheetValue(const QString& name) const;

    // Prints through the common dialog under `billMode`, then saves whatever was done there.
    void printThenSave(const QString& billMode);

    // Runs prepare the first time the window is shown.
    void showEvent(QShowEvent* e) override;
    virtual void prepare() = 0;

    WindowContext context_;
    // Read when a print starts.
    QHash<QString, QString> headerValues_;
    QString templateSettings_;
    bool prepared_ = false;

private:
    bool changeMode_ = false;
};

}  // namespace quillon
