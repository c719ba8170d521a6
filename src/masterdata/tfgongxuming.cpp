/*
 * Keeps the list of process names and puts the chosen one into the current row of the style
 * editor. The grid is filled from the database on showing and after adding or deleting, and
 * dragging a row rearranges it on screen alone. The new order reaches the database when BCPXClick
 * saves what names() reads from the grid. XZClick, also reached by a double click, writes the name
 * into the editor's grid, reports the change and closes.
 */
#include "masterdata/tfgongxuming.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "masterdata/sizeratios.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

TFgongxuming::TFgongxuming(const WindowContext& context, StyleEditorAccess& editor, QWidget* parent)
    : QuillonForm(QStringLiteral("选择工序名称"), parent), context_(context), editor_(editor) {
    kit::setUp(this, "Fgongxuming", QStringLiteral("选择工序名称"));
    StringGrid1 = kit::grid(
        this, "StringGrid1",
        {.headers = {QStringLiteral("行号"), QStringLiteral("工序名称")}, .stretchColumn = 1});
    // Mouse events of a table arrive at its viewport, and rowAt() expects viewport coordinates, so
    // the filter is installed there and not on the table.
    StringGrid1->viewport()->installEventFilter(this);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { XZClick(); });

    // The slot parameter is generic because TC passes a member of QDialog and the others pass
    // members of this class, which are different pointer types.
    const auto button = [this](const char* name, const QString& caption, auto slot) {
        auto* b = kit::button<TXPButton>(this, name, caption, this, slot);
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(80), ScaleSize(28));
        return b;
    };
    XZ = button("XZ", QStringLiteral("选择(X)"), &TFgongxuming::XZClick);
    ZJ = button("ZJ", QStringLiteral("新增(Z)"), &TFgongxuming::ZJClick);
    SC = button("SC", QStringLiteral("删除(Del)"), &TFgongxuming::SCClick);
    BCPX = button("BCPX", QStringLiteral("保存排序(P)"), &TFgongxuming::BCPXClick);
    TC = button("TC", QStringLiteral("退出(Q)"), &QDialog::reject);
    colourButtonsOnHover({XZ, ZJ, SC, BCPX, TC});
    kit::shortcut(this, "Ctrl+X", [this] { XZ->click(); });
    kit::shortcut(this, "Ctrl+Z", [this] { ZJ->click(); });
    kit::shortcut(this, "Del", [this] { SC->click(); });
    kit::shortcut(this, "Ctrl+P", [this] { BCPX->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    auto* buttons = new QVBoxLayout;
    for (TXPButton* b : {XZ, ZJ, SC, BCPX, TC})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    resize(ScaleSize(380), ScaleSize(420));
}

void TFgongxuming::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Filling again then would discard an order that has been dragged but not saved.
    if (!e->spontaneous())
        fill();
}

void TFgongxuming::fill() {
    QStringList names;
    // When the read fails, the rows already shown stay.
    if (kit::guarded(context_, [&](db::Connection& conn) { names = ProcessNames(conn).read(); }))
        setNames(names);
}

void TFgongxuming::setNames(const QStringList& names) {
    StringGrid1->setRowCount(0);
    // An empty list still gets one blank row, so there is a cell to make current. names() skips
    // it, which keeps it out of a saved order.
    if (names.isEmpty())
        kit::setRow(StringGrid1, 0, {QString()});
    for (int r = 0; r < names.size(); ++r)
        kit::setRow(StringGrid1, r, {names[r]});
    StringGrid1->setCurrentCell(0, 1);
}

QStringList TFgongxuming::names() const {
    QStringList out;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const QTableWidgetItem* item = StringGrid1->item(r, 1);
        if (item && !item->text().isEmpty())
            out << item->text();
    }
    return out;
}

void TFgongxuming::moveRow(int from, int to) {
    // Takes the row out and inserts it at its new place: with A, B, C, D, moving 0 to 2 gives B,
    // C, A, D. The range check also turns away a drag on the blank row, since the list is then
    // empty.
    QStringList list = names();
    if (from < 0 || to < 0 || from >= list.size() || to >= list.size() || from == to)
        return;
    list.move(from, to);
    setNames(list);
    // setNames has just made the first row current, so the moved row has to be selected after it.
    StringGrid1->setCurrentCell(to, 1);
}

bool TFgongxuming::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // rowAt() gives -1 for a press below the last row, and the release is then ignored.
            dragFrom_ = StringGrid1->rowAt(static_cast<QMouseEvent*>(event)->position().y());
        } else if (event->type() == QEvent::MouseButtonRelease && dragFrom_ >= 0) {
            const int to = StringGrid1->rowAt(static_cast<QMouseEvent*>(event)->position().y());
            // The start row is reset before the move, so one press leads to at most one move.
            // Releasing outside the rows drops the drag.
            const int from = std::exchange(dragFrom_, -1);
            if (to >= 0 && to != from)
                moveRow(from, to);
        }
    }
    return QuillonForm::eventFilter(watched, event);
}

void TFgongxuming::XZClick() {
    const int row = StringGrid1->currentRow();
    const QTableWidgetItem* item = row >= 0 ? StringGrid1->item(row, 1) : nullptr;
    StyleGrid& grid = editor_.editedGrid();
    const int target = editor_.editedRow();
    // The name is written only when both a list row and a valid editor row exist; the notice and
    // the closing below happen either way.
    if (item && target >= 0 && target < grid.size())
        grid.rows()[target].name = item->text();
    editor_.gridChanged(target, stylecol::Rate1);
    accept();
}

void TFgongxuming::ZJClick() {
    const std::optional<QString> answer = context_.ui().inputText(
        QStringLiteral("提示"), QStringLiteral("请输入【工序名称】          "), QString());
    if (!answer || answer->isEmpty())
        return;
    QString refusal;
    // A database failure ends here, while a name that add() turns down comes back as a text and is
    // shown below.
    if (!kit::guarded(context_,
                      [&](db::Connection& conn) { refusal = ProcessNames(conn).add(*answer); }))
        return;
    if (!refusal.isEmpty()) {
        kit::prompt(refusal, context_.ui());
        return;
    }
    // The stored list replaces the rows, including any dragged order not yet saved. The last row
    // is then selected in place of the first.
    fill();
    StringGrid1->setCurrentCell(StringGrid1->rowCount() - 1, 1);
}

void TFgongxuming::SCClick() {
    const int row = StringGrid1->currentRow();
    const QTableWidgetItem* item = row >= 0 ? StringGrid1->item(row, 1) : nullptr;
    if (!item || item->text().isEmpty())
        return;
    const QString name = item->text();
    if (kit::confirm(QStringLiteral("是否删除【%1】").arg(name), context_.ui()))
        kit::guarded(context_, [&](db::Connection& conn) { ProcessNames(conn).remove(name); });
    // The list is read again whether the question was answered with yes or no.
    fill();
}

void TFgongxuming::BCPXClick() {
    // The order saved is the one on screen from top to bottom, and success is reported only if the
    // save went through.
    const QStringList order = names();
    if (kit::guarded(context_, [&](db::Connection& conn) { ProcessNames(conn).saveOrder(order); }))
        kit::prompt(QStringLiteral("保存排序成功"), context_.ui());
}

}  // namespace quillon
