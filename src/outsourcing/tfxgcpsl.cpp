/*
 * Lets the user correct inspected quantities in a copy of the opener's sheet and save them
 * together. The grid holds the bundle rows plus a footer row, and only the quantity column of the
 * bundle rows can be edited. Each edit refreshes the footer's sum. Saving sends every bundle row
 * at once; a refusal puts the cursor on the row at fault and keeps the dialog open, while success
 * calls the opener back and closes it.
 */
#include "outsourcing/tfxgcpsl.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "capture/captureform.h"
#include "outsourcing/batches.h"
#include "shell/actionrunner.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

TFxgcpsl::TFxgcpsl(const WindowContext& context, InspectedSheet sheet,
                   std::function<void()> onSaved)
    : QuillonForm(QStringLiteral("修改查片数量_Marsalo"), context.owner),
      context_(context),
      sheet_(std::move(sheet)),
      onSaved_(std::move(onSaved)) {
    const QString title = QStringLiteral("修改查片数量");
    kit::setUp(this, "Fxgcpsl", title);
    BT = kit::heading(title);
    BT->setParent(this);
    BT->setObjectName(QStringLiteral("BT"));
    StringGrid1 = kit::grid(
        this, "StringGrid1",
        {.headers = {QStringLiteral("行号"), QStringLiteral("扎号"), QStringLiteral("颜色"),
                     QStringLiteral("尺码"), QStringLiteral("数量"), QStringLiteral("床次"),
                     QStringLiteral("总床次"), QStringLiteral("查片数量")},
         .numbered = false,
         .wholeRows = false,
         .editable = true});
    const QList<int> widths{34, 38, 38, 38, 38, 38, 52, 66};
    for (int c = 0; c < widths.size(); ++c)
        StringGrid1->setColumnWidth(c, ScaleSize(widths[c]));
    // One row more than there are bundles: the last row is the footer, and the sum and the save
    // both rely on that.
    StringGrid1->setRowCount(int(sheet_.rows.size()) + 1);
    // value() gives an empty text where a row is shorter than eight columns, so each cell gets an
    // item. The editable flag is taken off everywhere except column 7 of the bundle rows.
    const auto put = [this](int r, const QStringList& texts, bool editable) {
        for (int c = 0; c <= kInspected; ++c) {
            QTableWidgetItem* item =
                captureform::cell(texts.value(c), c == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
            if (!(editable && c == kInspected))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            StringGrid1->setItem(r, c, item);
        }
    };
    for (int r = 0; r < sheet_.rows.size(); ++r)
        put(r, sheet_.rows[r], true);
    put(int(sheet_.rows.size()), sheet_.footer, false);
    // Connected only after the grid is filled, otherwise each setItem in column 7 would set off a
    // new sum.
    connect(StringGrid1, &QTableWidget::cellClicked, this, &TFxgcpsl::StringGrid1Click);
    connect(StringGrid1, &QTableWidget::cellChanged, this, [this](int, int c) {
        if (c == kInspected)
            StringGrid1Click();
    });

    BC = kit::button<TXPButton>(this, "BC", QStringLiteral("保存(S)"), this, &TFxgcpsl::BCClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {BC, TC})
        b->setFixedSize(ScaleSize(71), ScaleSize(23));
    colourButtonsOnHover({BC, TC});
    for (const char* keys : {"Ctrl+S", "Ctrl+F4"})
        kit::shortcut(this, keys, &TFxgcpsl::BCClick);
    for (const char* keys : {"Ctrl+Q", "Ctrl+F2"})
        kit::shortcut(this, keys, &QDialog::reject);

    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addWidget(StringGrid1, 1);
    main->addLayout(kit::buttonBar({BC, TC}));
    formLayout().keepGrid(StringGrid1);
    resize(ScaleSize(480), ScaleSize(520));
}

// Sums column 7 over the bundle rows and leaves out the footer, which would otherwise count
// itself. Text that is no number is passed over: 12, x and 3 give 15.
void TFxgcpsl::StringGrid1Click() {
    const int last = StringGrid1->rowCount() - 1;
    Decimal sum;
    for (int r = 0; r < last; ++r)
        if (const QTableWidgetItem* item = StringGrid1->item(r, kInspected)) {
            bool ok = false;
            const Decimal v = Decimal::parse(item->text(), &ok);
            if (ok)
                sum += v;
        }
    if (QTableWidgetItem* total = StringGrid1->item(last, kInspected)) {
        // The footer sits in the watched column, so without the blocker setText would raise
        // cellChanged and call this method again.
        const QSignalBlocker quiet(StringGrid1);
        total->setText(sum.toString());
    }
}

void TFxgcpsl::BCClick() {
    // One edit per bundle row, in grid order, so an index into this list is also a row number in
    // the grid. The quantity goes as typed, unparsed; a bundle number that cannot be read becomes
    // 0.
    QList<InspectedEdit> edits;
    for (int r = 0; r + 1 < StringGrid1->rowCount(); ++r) {
        const QTableWidgetItem* bundle = StringGrid1->item(r, 1);
        const QTableWidgetItem* value = StringGrid1->item(r, kInspected);
        edits << InspectedEdit{bundle ? bundle->text().toInt() : 0,
                               value ? value->text() : QString()};
    }
    const auto refused = ActionRunner(context_).result(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            return BatchBrowsing(conn, Direction::Back)
                .saveInspected(sheet_.order, sheet_.process.trimmed().toInt(), edits);
        });
    // Two levels: the outer optional is empty when the action itself failed, the inner one holds a
    // refusal when the save turned an entry down.
    if (!refused)
        return;
    if (*refused) {
        kit::prompt((*refused)->message, context_.ui());
        // The refusal's index points into `edits` and so selects the matching grid row.
        StringGrid1->setCurrentCell((*refused)->index, kInspected);
        return;
    }
    // The opener reloads only after a successful save, and before the dialog closes.
    if (onSaved_)
        onSaved_();
    accept();
}

}  // namespace quillon
