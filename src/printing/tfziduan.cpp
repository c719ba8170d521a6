/*
 * Lets the user pick one print field from a list of categories and a list of the fields in the
 * chosen category. The constructor builds the widgets and calls FormShow(), which restores the
 * stored layout and loads the categories. Selecting a category loads its fields, and a
 * double-click on a field sets picked_ and accepts. done() writes the size, the splitter and both
 * selected rows back for the next picker to read.
 */
#include "printing/tfziduan.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include "platform/db/dberror.h"
#include "platform/db/layoutfile.h"
#include "printing/printfields.h"
#include "shell/actionrunner.h"
#include "shell/formkit.h"

namespace quillon {

namespace {
// One row serves every group, so the remembered category and field indexes may come from another
// group's lists; both are checked against the list length before use.
const QString kLayoutRow = QStringLiteral("选择字段");

std::function<int(TFZiDuan&)>& pickerRunner() {
    static std::function<int(TFZiDuan&)> runner;
    return runner;
}
}  // namespace

int runFieldPicker(TFZiDuan& picker) {
    return pickerRunner() ? pickerRunner()(picker) : picker.exec();
}

void setFieldPickerRunner(std::function<int(TFZiDuan&)> runner) {
    pickerRunner() = std::move(runner);
}

TFZiDuan::TFZiDuan(db::LayoutFile* layout, const QString& group, QWidget* parent)
    : QDialog(parent), layout_(layout), group_(group) {
    kit::setUp(this, "FZiDuan", QStringLiteral("选择字段"), QSize(420, 460));
    FLLJL = kit::named<QLabel>(this, "FLLJL", QStringLiteral("分类路径"));
    FLLJ = kit::named<QLabel>(this, "FLLJ", QStringLiteral("全部字段"));
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel_Top"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(FLLJL);
    topLayout->addWidget(FLLJ, 1);
    Left_Panel = new QSplitter(Qt::Horizontal, this);
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    Left_Panel->setChildrenCollapsible(false);
    ListBox1 = new QListWidget(Left_Panel);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox2 = new QListWidget(Left_Panel);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    for (QListWidget* l : {ListBox1, ListBox2})
        l->setToolTip(QStringLiteral("双击选中"));
    Left_Panel->setSizes({140, 280});
    // Connected before FormShow() runs, because its setCurrentRow() must reach ListBox1Click() to
    // load the fields.
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TFZiDuan::ListBox1Click);
    connect(ListBox2, &QListWidget::currentRowChanged, this, &TFZiDuan::ListBox2Click);
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, &TFZiDuan::ListBox2DblClick);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(14, 4, 14, 14);
    layoutBox->addWidget(top);
    layoutBox->addWidget(Left_Panel, 1);
    FormShow();
}

void TFZiDuan::FormShow() {
    if (!layout_)
        return;
    int category = -1;
    try {
        // Without its layout row the picker keeps its design size.
        if (const auto row = layout_->readLayout(kLayoutRow)) {
            if (row->width > 0 && row->height > 0)
                resize(row->width, row->height);
            kit::restoreSplitter(Left_Panel, {row->a.value(0)});
            category = row->a.value(1, -1);
            // Held back until ListBox1Click() has filled the field list, which is still empty
            // here.
            rememberedField_ = row->a.value(2, -1);
        }
        seedPrintFields(layout_->connection());
        ListBox1->addItems(printFieldCategories(layout_->connection(), group_));
    } catch (const db::DbError& e) {
        kit::prompt(failureShown(e, {}));
    }
    // A remembered index beyond the list is ignored.
    if (category >= 0 && category < ListBox1->count())
        ListBox1->setCurrentRow(category);
}

void TFZiDuan::ListBox1Click() {
    ListBox2->clear();
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item || !layout_)
        return;
    try {
        ListBox2->addItems(printFields(layout_->connection(), group_, item->text()));
    } catch (const db::DbError& e) {
        kit::prompt(failureShown(e, {}));
    }
    // Used once: with a stored field of 5, the first category chosen selects row 5 if it exists,
    // and the value becomes -1, so later categories open without a restored selection.
    const int field = std::exchange(rememberedField_, -1);
    if (field >= 0 && field < ListBox2->count())
        ListBox2->setCurrentRow(field);
    // Called directly, because without a selected field the signal may not fire and FLLJ would
    // keep the previous path.
    ListBox2Click();
}

void TFZiDuan::ListBox2Click() {
    const QListWidgetItem* category = ListBox1->currentItem();
    const QListWidgetItem* field = ListBox2->currentItem();
    if (category && field)
        FLLJ->setText(category->text() + QLatin1Char('\\') + field->text());
    else if (category)
        FLLJ->setText(category->text());
}

void TFZiDuan::ListBox2DblClick() {
    if (const QListWidgetItem* field = ListBox2->currentItem()) {
        picked_ = field->text();
        accept();
    }
}

void TFZiDuan::done(int result) {
    if (layout_) {
        db::LayoutRow row;
        row.billName = kLayoutRow;
        row.width = width();
        row.height = height();
        row.a[0] = Left_Panel->sizes().value(0);
        // A list without a selection gives -1, which the range checks on loading take as nothing
        // to restore.
        row.a[1] = ListBox1->currentRow();
        row.a[2] = ListBox2->currentRow();
        try {
            // Runs for a pick and a cancel alike; a failed write is shown and the dialog still
            // closes.
            layout_->writeLayout(row);
        } catch (const db::DbError& e) {
            kit::prompt(failureShown(e, {}));
        }
    }
    QDialog::done(result);
}

}  // namespace quillon
