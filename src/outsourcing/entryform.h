#pragma once

#include <QList>
#include <array>

#include "masterdata/tfdwxxsl.h"
#include "outsourcing/records.h"
#include "shell/actionrunner.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace quillon {

class OrderChoice;
class TXPButton;

// The station at which bundles are booked out to a partner unit or back in: order, process,
// one bundle or a range per scan, each bundle checked and written at once; the list of what
// this opening booked, the error list, deletion, and the closing question that keeps or takes
// back the listed records. Every record of one opening carries its batch number.
class EntryForm : public QuillonForm, public UnitChooserClient {
    Q_OBJECT
public:
    // What the list shows per column.
    enum class Field {
        No,
        Unit,  // DW0-DW9, ten columns
        Order,
        Style,
        Process,
        ProcessName,
        Rate,
        Bundle,
        Colour,
        Size,
        Pieces,
        Date,
        Code
    };

    // A booked record with its 行号: the number of rows listed when it was added.
    struct Listed {
        BookedBundle record;
        int number = 0;
    };

    EntryForm(const WindowContext& context, Direction direction);

    Direction direction() const { return direction_; }
    // The list column of a field (the first unit column for Field::Unit).
    int column(Field field) const;
    // The records booked since the last 保存, newest first.
    const QList<Listed>& listed() const { return rows_; }
    // The error-list lines, newest first.
    QStringList errorLines() const;
    QString batch() const { return batch_; }
    QString unitCode() const { return unitCode_; }

    void DWSClick();
    void DWClick();
    void DDHEnter();
    void GXHEnter();
    void ZHEnter();
    void SCClick();
    void BCClick();
    void XSCWClick();
    void YCClick();
    void QKClick();

    void SetPartnerUnit(const QString& prefix, const QString& code) override;
    void done(int result) override;

    QLabel* BT = nullptr;
    QLabel* DWL = nullptr;
    QLineEdit* DW = nullptr;
    TXPButton* DWS = nullptr;
    QComboBox* DDH = nullptr;
    QComboBox* KH = nullptr;
    QLineEdit* DJBH = nullptr;
    QDateEdit* RQ = nullptr;
    QLineEdit* GXH = nullptr;
    QLineEdit* ZH = nullptr;
    QLabel* TSL = nullptr;
    QLabel* RFRL = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    TXPButton* YC = nullptr;
    TXPButton* QK = nullptr;
    TXPButton* XSCW = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* BC = nullptr;
    TXPButton* TC = nullptr;
    QGroupBox* GJ_Group = nullptr;
    QRadioButton* GJ1 = nullptr;
    QRadioButton* GJ2 = nullptr;
    QRadioButton* GJ3 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void storeValues(db::LayoutRow& row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool out() const { return direction_ == Direction::Out; }
    QString unitDisplay() const;
    void showList();
    void report(const QString& line);
    void showErrors();
    // Takes the listed record back; false (and the prompt) when it could not be deleted.
    bool takeBack(int row);
    void focusAfterList();
    ActionRunner runner() const { return ActionRunner(context_); }

    WindowContext context_;
    Direction direction_;
    QList<Field> fields_;  // per column
    OutsourcingRecords records_;
    OrderChoice* orders_ = nullptr;
    QString batch_;
    QString unitCode_;
    std::array<QString, 10> unitFields_;
    QList<Listed> rows_;  // newest first
    QStringList errors_;  // newest first
};

}  // namespace quillon
