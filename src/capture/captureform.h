#pragma once

#include <qnamespace.h>
#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "capture/capturelist.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QEvent;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QObject;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace quillon {
struct WindowContext;
}
namespace quillon::db {
struct LayoutRow;
}

namespace quillon::captureform {

// The pieces the capture and deduction windows build alike.

QDateEdit* dateEdit(QWidget* parent, const char* name);
// An editable style or order box.
QComboBox* entryBox(QWidget* parent, const char* name);
// Fields the window fills itself.
void shade(std::initializer_list<QLineEdit*> edits);
QLineEdit* patternEdit(QWidget* parent, const char* name, const QString& pattern,
                       int maxLength = 20);
QLineEdit* digitsEdit(QWidget* parent, const char* name, int maxDigits);

// The three price levels in their group, the first ticked: {GJ_Group, GJ1, GJ2, GJ3}.
using PriceLevels = std::tuple<QGroupBox*, QRadioButton*, QRadioButton*, QRadioButton*>;
PriceLevels priceLevels(QWidget* parent);
// 1 while the levels are hidden (one price only), else the ticked one.
int priceLevel(const QGroupBox* group, const QRadioButton* one, const QRadioButton* two);

// Where Enter goes once an entry is done, back to the worker (ticked) or to the order:
// {KC_Group, KC_GH, KC_DDH}.
using NextEntry = std::tuple<QGroupBox*, QRadioButton*, QRadioButton*>;
NextEntry nextEntry(QWidget* parent);

// The Enter choice and the dozens box as the layout keeps them (a[0], a[31]).
void restoreChoices(const db::LayoutRow& row, QRadioButton* worker, QRadioButton* order,
                    QCheckBox* dozens);
void storeChoices(db::LayoutRow& row, const QRadioButton* worker, const QCheckBox* dozens);

// A caption label before each field (none for an empty caption); returns the labels.
QList<QLabel*> addCaptioned(QHBoxLayout* row, QWidget* parent,
                            const QList<std::pair<QString, QWidget*>>& fields, int stretch = 0);

// 工号 GH GHS 姓名 XM 部门 BM 日期 RQ; `spaced` writes the two-character captions spaced out.
QHBoxLayout* workerRow(QWidget* form, QLineEdit* gh, QWidget* ghs, QLineEdit* xm, QLineEdit* bm,
                       QWidget* rq, bool spaced = false);

// The entry row of the ticket windows: the bundle fields with their captions, then the scan.
void addTicketInputs(QHBoxLayout* row, QWidget* form,
                     const QList<std::pair<QString, QWidget*>>& bundleFields, QLabel* scanLabel,
                     QLineEdit* scan);
// Shows either the scan or the bundle fields with their captions.
void showScanOrBundle(QWidget* form, bool scan, std::initializer_list<QWidget*> bundleFields,
                      QLabel* scanLabel, QLineEdit* scanField);

// Focuses the box and selects its text.
void selectIn(QComboBox* box);
// The style box, or the order box while the style follows the order.
void focusStyleOrOrder(QComboBox* style, QComboBox* order);
// Enter in the style box moves on to the order once a style is given.
void styleEntered(QComboBox* style, QComboBox* order);
// What the capture windows send with every capture: the worker, day, price level and settlement
// range shown, the date of the newest listed capture, the user, the clock and the settings.
CaptureRequest captureRequest(const WindowContext& context, const QLineEdit* gh,
                              const QLineEdit* xm, const QDateEdit* rq, int priceLevel,
                              const QLabel* ksrq, const QLabel* jsrq,
                              const QList<CaptureList::Row>& listed);

// A cell of a capture list, vertically centred.
QTableWidgetItem* cell(const QString& text, Qt::Alignment align = Qt::AlignLeft);
// The keys of the quantity windows: Delete in the list takes its row back, a point is typed in
// the pieces only for hourly work, and Enter walks worker, style, order, process, dozens, pieces.
struct QuantityKeys {
    QTableWidget* list;
    QLineEdit* worker;
    QComboBox* style;
    QComboBox* order;
    QLineEdit* process;
    QLineEdit* dozens;
    QLineEdit* pieces;
    QComboBox* orderNeeds;  // Enter in the order box moves on once this box has a text
    std::function<void()> remove, workerEntered, processEntered, piecesEntered;
    // True when the key press was for one of the fields and is used up.
    bool keyPress(QObject* watched, QEvent* event) const;
};

// Enter in the process field of a window that takes work back: true when the style has the
// process; else "查无工序：" and the field selected (a failure of the read is told as well).
bool processKnown(const WindowContext& context, const QComboBox* style, QLineEdit* process);

// A plain Delete key.
bool isDeletePress(const QEvent* event);

}  // namespace quillon::captureform
