/*
 * Shows bundle sheets read from the database: either the bundles a filter picks for one order, or
 * those of a single bill, which can then be changed or deleted. Both windows put their heading
 * into read-only fields at construction, load through the same helper once shown, and answer print
 * variables from those same fields. Changing a bill opens the bill form, whose save reloads this
 * sheet and then the lists that led here. Deleting tells the lists too, then closes the window,
 * since its bill is gone.
 */
#include "outsourcing/tfllwf_mx_zp.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "capture/captureform.h"
#include "outsourcing/bills.h"
#include "outsourcing/tfxzwf_zp.h"
#include "shell/actionrunner.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

// Read-only heading fields in one row, each after its caption.
void headingRow(QVBoxLayout* top, QWidget* form,
                const QList<std::pair<QString, QLineEdit**>>& fields, const char* const* names) {
    // Field i takes its object name from names[i], so `names` needs at least as many entries as
    // `fields`, in the same order. Each new edit is stored through the pointer given, so the
    // members may be used as soon as this returns.
    auto* row = new QHBoxLayout;
    QList<std::pair<QString, QWidget*>> captioned;
    for (int i = 0; i < fields.size(); ++i) {
        QLineEdit* e = kit::edit(form, names[i]);
        e->setReadOnly(true);
        e->setFixedWidth(ScaleSize(130));
        captureform::shade({e});
        *fields[i].second = e;
        captioned << std::pair<QString, QWidget*>{fields[i].first, e};
    }
    captureform::addCaptioned(row, form, captioned);
    row->addStretch();
    top->addLayout(row);
}

// Matches the print variable's name without regard to case and returns the text the field holds at
// that moment. An unknown name gives an invalid QVariant.
QVariant answer(const QString& name, const QList<std::pair<const char16_t*, QLineEdit*>>& fields) {
    for (const auto& [n, field] : fields)
        if (name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0)
            return field->text();
    return {};
}

// The filtered bundles of an order; nullopt when they could not be read (the user was told).
std::optional<BatchView> load(const WindowContext& context, const QString& order,
                              const BundleFilter& filter) {
    // Reading needs no transaction. The lambda takes its arguments by reference, so the view must
    // be built before this call returns.
    return ActionRunner(context).result(
        {.transaction = false},
        [&](db::Connection& conn, ActionControl&) { return filteredBundles(conn, order, filter); });
}

// The sheet's list takes the first five columns of a view row; mid() copes with rows that are
// shorter.
QList<QStringList> listRows(const BatchView& v) {
    QList<QStringList> rows;
    for (const QStringList& r : v.rows)
        rows << r.mid(0, 5);
    return rows;
}

}  // namespace

// ---- 浏览外发_未发 / 浏览外发_合计 ----------------------------------------------------------

TFllwf_wf_zp::TFllwf_wf_zp(const WindowContext& context, const QString& order, const QString& style,
                           BundleFilter filter)
    : BillSheetForm(
          context,
          filter.unsent ? QStringLiteral("浏览外发_未发") : QStringLiteral("浏览外发_合计"),
          QStringLiteral("浏览外发_未发Zephor"), "Fllwf_wf_zp"),
      filter_(std::move(filter)) {
    static const char* const names[] = {"DDH", "KH"};
    headingRow(top(), this, {{QStringLiteral("订 单 号"), &DDH}, {QStringLiteral("款    号"), &KH}},
               names);
    DDH->setText(order);
    KH->setText(style);
}

// The same flag picks the window title in the constructor, so title and print code stay in step.
QString TFllwf_wf_zp::printCode() const {
    return filter_.unsent ? QStringLiteral("LLWF_WF_ZP") : QStringLiteral("LLWF_HJ_ZP");
}

void TFllwf_wf_zp::showEvent(QShowEvent* event) {
    BillSheetForm::showEvent(event);
    // A spontaneous show comes from the window system, for instance on restoring a minimised
    // window, and must not read the database again. With no order number there is nothing to look
    // up and the sheet stays as it is.
    if (!event->spontaneous() && !DDH->text().isEmpty())
        if (const auto v = load(context_, DDH->text(), filter_))
            showSheet(listRows(*v), *v);
}

QVariant TFllwf_wf_zp::headingValue(const QString& name) const {
    return answer(name, {{u"订单号", DDH}, {u"款号", KH}});
}

// ---- 浏览外发_明细 --------------------------------------------------------------------------

TFllwf_mx_zp::TFllwf_mx_zp(const WindowContext& context, BillRef bill,
                           std::function<void()> openersChanged)
    : BillSheetForm(context, QStringLiteral("浏览外发_明细"), QStringLiteral("浏览外发_明细Zephor"),
                    "Fllwf_mx_zp"),
      bill_(std::move(bill)),
      openersChanged_(std::move(openersChanged)) {
    static const char* const names[] = {"DW", "DDH", "KH", "DJBH"};
    headingRow(top(), this,
               {{QStringLiteral("外发单位"), &DW},
                {QStringLiteral("订 单 号"), &DDH},
                {QStringLiteral("款    号"), &KH},
                {QStringLiteral("单据编号"), &DJBH}},
               names);
    DW->setText(bill_.unitName);
    DDH->setText(bill_.order);
    KH->setText(bill_.style);
    DJBH->setText(bill_.number);
    XG = addButton("XG", QStringLiteral("修改(X)"));
    SC = addButton("SC", QStringLiteral("删除(S)"));
    // Both handlers return at once when the bill has no order, so the buttons need not be disabled
    // for an empty reference.
    connect(XG, &TXPButton::clicked, this, &TFllwf_mx_zp::XGClick);
    connect(SC, &TXPButton::clicked, this, &TFllwf_mx_zp::SCClick);
}

void TFllwf_mx_zp::showEvent(QShowEvent* event) {
    BillSheetForm::showEvent(event);
    if (!event->spontaneous())
        Shaixin();
}

void TFllwf_mx_zp::Shaixin() {
    if (bill_.order.isEmpty())
        return;
    // The filter takes a list of bill numbers; here it holds just this one, so other bills of the
    // order stay out. If the read fails, the sheet shown before is kept.
    if (const auto v = load(context_, bill_.order, BundleFilter::onBills({bill_.number})))
        showSheet(listRows(*v), *v);
}

QVariant TFllwf_mx_zp::headingValue(const QString& name) const {
    return answer(name, {{u"外发单位", DW}, {u"订单号", DDH}, {u"款号", KH}, {u"单据编号", DJBH}});
}

void TFllwf_mx_zp::XGClick() {
    if (bill_.order.isEmpty())
        return;
    // The callback captures `this`, which is sound because exec() blocks until the form is closed.
    // The sheet is reloaded first, then the openers' lists.
    TFxzwf_zp form(context_, bill_, [this] {
        Shaixin();
        if (openersChanged_)
            openersChanged_();
    });
    form.exec();
}

void TFllwf_mx_zp::SCClick() {
    if (bill_.order.isEmpty())
        return;
    if (!kit::confirm(QStringLiteral("您确认要删除外发单位:%1的单据:%2 吗?")
                          .arg(bill_.unitName, bill_.number),
                      context_.ui()))
        return;
    // The result is false when the deletion failed; the window then stays open with the bill still
    // shown and no list is reloaded.
    const bool deleted = ActionRunner(context_).run(
        {.failureText = QStringLiteral("删除不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            DeleteBill(conn, bill_.order, bill_.number, bill_.unit);
        });
    if (!deleted)
        return;
    // Run before accept(), while this window is still open; the function is optional and may be
    // empty.
    if (openersChanged_)
        openersChanged_();
    accept();
}

}  // namespace quillon
