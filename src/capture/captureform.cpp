/*
 * Builds the fields, rows and radio groups of the entry windows and handles the keys pressed in
 * them. Widgets are created under the parent the caller passes, so Qt's parent tree owns them and
 * the returned pointers are plain references. QuantityKeys::keyPress moves the focus or calls the
 * window's callbacks, while captureRequest gathers the field contents for a capture. One link runs
 * between separate calls: addTicketInputs marks its caption labels with the bundleInput property
 * and showScanOrBundle finds them by it, so the row has to be built before it is switched.
 */
#include "capture/captureform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTableWidgetItem>

#include "capture/capturecore.h"
#include "capture/quantitycapture.h"
#include "platform/db/layoutfile.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/windowcontext.h"

namespace quillon::captureform {

QDateEdit* dateEdit(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QComboBox* entryBox(QWidget* parent, const char* name) {
    auto* b = new QComboBox(parent);
    b->setObjectName(QLatin1String(name));
    b->setEditable(true);
    return b;
}

// Read-only stops typing alone: the window can still call setText, and the user can still select
// and copy the text.
void shade(std::initializer_list<QLineEdit*> edits) {
    for (QLineEdit* e : edits) {
        e->setReadOnly(true);
        e->setStyleSheet(QStringLiteral("QLineEdit { background: #C0DCC0; }"));
    }
}

QLineEdit* patternEdit(QWidget* parent, const char* name, const QString& pattern, int maxLength) {
    QLineEdit* e = kit::edit(parent, name, maxLength);
    // The edit is the validator's parent, so the validator is deleted together with it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    return e;
}

// With maxDigits 4 the pattern becomes [0-9]{0,4}. An empty field matches too, so callers have to
// deal with empty text themselves.
QLineEdit* digitsEdit(QWidget* parent, const char* name, int maxDigits) {
    return patternEdit(parent, name, QStringLiteral("[0-9]{0,%1}").arg(maxDigits), maxDigits);
}

PriceLevels priceLevels(QWidget* parent) {
    auto* group = kit::named<QGroupBox>(parent, "GJ_Group");
    auto* one = kit::named<QRadioButton>(group, "GJ1", QStringLiteral("工价一"));
    auto* two = kit::named<QRadioButton>(group, "GJ2", QStringLiteral("工价二"));
    auto* three = kit::named<QRadioButton>(group, "GJ3", QStringLiteral("工价三"));
    one->setChecked(true);
    // A layout set on the group makes the buttons its children, and radio buttons exclude each
    // other only among siblings. That keeps this choice independent of the one in nextEntry.
    auto* row = new QHBoxLayout(group);
    for (QRadioButton* b : {one, two, three})
        row->addWidget(b);
    return {group, one, two, three};
}

// isVisible is also false while the window around the group is not shown, so a call before that
// gives 1 whatever is ticked.
int priceLevel(const QGroupBox* group, const QRadioButton* one, const QRadioButton* two) {
    if (!group->isVisible())
        return 1;
    return one->isChecked() ? 1 : two->isChecked() ? 2 : 3;
}

NextEntry nextEntry(QWidget* parent) {
    auto* group = kit::named<QGroupBox>(parent, "KC_Group");
    auto* worker = kit::named<QRadioButton>(group, "KC_GH", QStringLiteral("回车->工号"));
    auto* order = kit::named<QRadioButton>(group, "KC_DDH", QStringLiteral("回车->订单号"));
    worker->setChecked(true);
    auto* row = new QHBoxLayout(group);
    row->addWidget(worker);
    row->addWidget(order);
    return {group, worker, order};
}

// An entry missing from the row leaves its button or box as it is. Both 1 and -1 count as ticked;
// an a[0] of 0 ticks the order button instead.
void restoreChoices(const db::LayoutRow& row, QRadioButton* worker, QRadioButton* order,
                    QCheckBox* dozens) {
    if (row.a.contains(0))
        (std::abs(row.a.value(0)) == 1 ? worker : order)->setChecked(true);
    if (row.a.contains(31))
        dozens->setChecked(std::abs(row.a.value(31)) == 1);
}

void storeChoices(db::LayoutRow& row, const QRadioButton* worker, const QCheckBox* dozens) {
    constexpr int kTrue = -1;  // how the layout file keeps a ticked box
    // The worker button alone decides the stored value: 0 stands for the order choice, which is
    // how restoreChoices reads it back.
    row.a[0] = worker->isChecked() ? kTrue : 0;
    row.a[31] = dozens->isChecked() ? kTrue : 0;
}

QList<QLabel*> addCaptioned(QHBoxLayout* row, QWidget* parent,
                            const QList<std::pair<QString, QWidget*>>& fields, int stretch) {
    // Holds labels for captioned fields only, so its indexes do not match those of fields once a
    // caption is empty.
    QList<QLabel*> labels;
    for (const auto& [caption, w] : fields) {
        if (!caption.isEmpty()) {
            labels << new QLabel(caption, parent);
            row->addWidget(labels.last());
        }
        row->addWidget(w, stretch);
    }
    return labels;
}

QHBoxLayout* workerRow(QWidget* form, QLineEdit* gh, QWidget* ghs, QLineEdit* xm, QLineEdit* bm,
                       QWidget* rq, bool spaced) {
    const auto caption = [spaced](const QString& text) {
        // insert changes the string in place, hence the copy of the const text: 工号 becomes 工  号.
        return spaced ? QString(text).insert(1, QStringLiteral("  ")) : text;
    };
    // Created without a parent; the caller has to add it to a layout, which then takes ownership.
    auto* row = new QHBoxLayout;
    addCaptioned(row, form,
                 {{caption(QStringLiteral("工号")), gh},
                  {QString(), ghs},
                  {caption(QStringLiteral("姓名")), xm},
                  {caption(QStringLiteral("部门")), bm},
                  {QStringLiteral("日期"), rq}});
    return row;
}

void addTicketInputs(QHBoxLayout* row, QWidget* form,
                     const QList<std::pair<QString, QWidget*>>& bundleFields, QLabel* scanLabel,
                     QLineEdit* scan) {
    // The captions have no pointers in the window, so the property is what lets showScanOrBundle
    // find them later. The scan label is left unmarked because it is switched the opposite way.
    for (QLabel* label : addCaptioned(row, form, bundleFields, 1))
        label->setProperty("bundleInput", true);
    row->addWidget(scanLabel);
    row->addWidget(scan, 3);
}

void showScanOrBundle(QWidget* form, bool scan, std::initializer_list<QWidget*> bundleFields,
                      QLabel* scanLabel, QLineEdit* scanField) {
    for (QWidget* w : bundleFields)
        w->setVisible(!scan);
    // The search goes through all descendants of the form, so form must be the widget given to
    // addTicketInputs or one above it.
    for (QLabel* l : form->findChildren<QLabel*>())
        if (l->property("bundleInput").toBool())
            l->setVisible(!scan);
    scanLabel->setVisible(scan);
    scanField->setVisible(scan);
}

// Needs an editable box such as entryBox makes, since lineEdit() is null for any other.
void selectIn(QComboBox* box) {
    box->setFocus();
    box->lineEdit()->selectAll();
}

void focusStyleOrOrder(QComboBox* style, QComboBox* order) {
    if (style->isEnabled())
        style->setFocus();
    else
        order->setFocus();
}

void styleEntered(QComboBox* style, QComboBox* order) {
    if (!style->currentText().trimmed().isEmpty())
        selectIn(order);
}

CaptureRequest captureRequest(const WindowContext& context, const QLineEdit* gh,
                              const QLineEdit* xm, const QDateEdit* rq, int priceLevel,
                              const QLabel* ksrq, const QLabel* jsrq,
                              const QList<CaptureList::Row>& listed) {
    const AppState& st = context.state();
    CaptureRequest r;
    r.worker = gh->text().trimmed();
    r.workerName = xm->text().trimmed();
    r.date = rq->date();
    r.priceLevel = priceLevel;
    r.user = st.currentUser();
    r.today = context.ui().now().date();
    // With nothing listed, listDate keeps its default from CaptureRequest.
    if (!listed.isEmpty())
        r.listDate = listed.first().row.date;
    r.blockUnnamed = BlockUnnamedProcess(st.ConfiguredFlags);
    r.cutDateCheck = CutDateCheck(st.ConfiguredFlags);
    r.rangeStart = ksrq->text();
    r.rangeEnd = jsrq->text();
    return r;
}

QTableWidgetItem* cell(const QString& text, Qt::Alignment align) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

// The list is handled first and on its own; for the fields, the point is tested before Enter.
// Returning true means the key goes no further, and that includes an Enter that moves nothing, for
// example in an empty style box. The callbacks must be set, as calling an empty std::function
// throws.
bool QuantityKeys::keyPress(QObject* watched, QEvent* event) const {
    if (watched == list) {
        if (isDeletePress(event))
            remove();
        return isDeletePress(event);
    }
    // The cast holds for key events only, and for the pieces field the text is read before any
    // check of the event type, so callers must pass key events.
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Swallowing the point here keeps it out of the field. The style is read at each key press, so
    // changing it takes effect at once.
    if (watched == pieces && key->text() == QLatin1String(".") &&
        !HourlyWorkStyle(style->currentText()))
        return true;
    if (!kit::isEnterPress(event))
        return false;
    if (watched == worker) {
        workerEntered();
    } else if (watched == style) {
        styleEntered(style, order);
    } else if (watched == order) {
        // While orderNeeds is empty the focus stays in the order box, yet the key still counts as
        // used.
        if (!orderNeeds->currentText().trimmed().isEmpty())
            kit::focusAll(process);
    } else if (watched == process) {
        processEntered();
    } else if (watched == dozens) {
        kit::focusAll(pieces);
    } else if (watched == pieces) {
        piecesEntered();
    } else {
        return false;
    }
    return true;
}

// Modifiers must match exactly, so Shift+Delete is not taken, nor is the keypad's Delete, which
// carries KeypadModifier.
bool isDeletePress(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier;
}

// The answer has three states: true, false, or empty when the read gave no result. The process
// number is trimmed before the look-up, the style is passed as typed.
bool processKnown(const WindowContext& context, const QComboBox* style, QLineEdit* process) {
    const QString styleName = style->currentText(), p = process->text().trimmed();
    const std::optional<bool> known = ActionRunner(context).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return CaptureCore(conn).hasProcess(styleName, p);
        });
    // Only a definite no brings this prompt; an empty result skips it and still ends as false
    // below.
    if (known && !*known) {
        kit::prompt(QStringLiteral("查无工序：") + p, context.ui());
        process->selectAll();
    }
    return known.value_or(false);
}

}  // namespace quillon::captureform
