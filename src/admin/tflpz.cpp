/*
 * Edits the configuration of the partner units' columns in a grid with one row per column. open
 * checks the mode and creates the window, and fill loads the rows through UnitColumnConfig,
 * keeping them in loaded_ as the state to compare with. QDClick checks the edits, asks before data
 * is cut off, saves, and then refreshes the captions held in LeiMingRow2. The grid's itemChanged
 * signal drives keepOneTick, so code that sets cells itself blocks the grid's signals first.
 */
#include "admin/tflpz.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "masterdata/confirmbuttons.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/loginlogic.h"
#include "shell/routines.h"

namespace quillon {

// The constructor does not look at the mode, so creating the window through here is what keeps
// other modes out. Callers have to expect nullptr.
TFlpz* TFlpz::open(const WindowContext& context) {
    if (context.mode != QLatin1String("DWXX")) {
        kit::prompt(QStringLiteral("列配置只用于单位信息"), context.ui());
        return nullptr;
    }
    return new TFlpz(context);
}

TFlpz::TFlpz(const WindowContext& context)
    : QuillonForm(QStringLiteral("列配置"), context.owner), context_(context) {
    kit::setUp(this, "Flpz", QStringLiteral("列配置"));
    StringGrid1 = kit::grid(this, "StringGrid1",
                            {.headers = {QStringLiteral("默认列名"), QStringLiteral("新的列名"),
                                         QStringLiteral("字段长度"), QStringLiteral("唯一列值"),
                                         QStringLiteral("拼音码")},
                             .numbered = false,
                             .stretchColumn = Caption,
                             .wholeRows = false,
                             .editable = true});
    // itemChanged also fires for text edits, hence the test for columns 3 and 4, Unique and
    // PinYin. Only a new tick is acted on; removing one passes through, so a column may end up
    // with no tick at all.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() >= Unique && item->checkState() == Qt::Checked)
            keepOneTick(item->row(), item->column());
    });
    formLayout().keepGrid(StringGrid1);
    // Alt keys: Ctrl+C copies in the grid.
    std::tie(QD, TC) = addConfirmButtons(
        this, &TFlpz::QDClick,
        {QStringLiteral("确 定(O)"), QStringLiteral("退 出(C)"), "Alt+O", "Alt+C"});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(kit::buttonBar({QD, TC}));
    resize(ScaleSize(520), ScaleSize(380));
    fill();
}

void TFlpz::fill() {
    const auto cached = context_.state().LeiMingRow2;
    // Without a result loaded_ keeps its value, which is empty when the constructor calls this,
    // and the grid then has no rows.
    if (auto rows = ActionRunner(context_).result({.transaction = false},
                                                  [&](db::Connection& conn, ActionControl&) {
                                                      return UnitColumnConfig(conn).load(cached);
                                                  }))
        loaded_ = std::move(*rows);
    // setItem raises itemChanged. Blocked here, a stored tick being loaded cannot make keepOneTick
    // clear the ones loaded before it.
    const QSignalBlocker quiet(StringGrid1);
    StringGrid1->setRowCount(int(loaded_.size()));
    for (int r = 0; r < loaded_.size(); ++r) {
        const UnitColumnRow& row = loaded_[r];
        auto* field = new QTableWidgetItem(row.field);
        // Leaving out ItemIsEditable makes the default name read-only, although the grid as a
        // whole is editable.
        field->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        StringGrid1->setItem(r, Field, field);
        StringGrid1->setItem(r, Caption, new QTableWidgetItem(row.caption));
        StringGrid1->setItem(r, Length, new QTableWidgetItem(QString::number(row.length)));
        for (const auto& [column, ticked] : {std::pair{Unique, row.unique}, {PinYin, row.pinyin}}) {
            auto* tick = new QTableWidgetItem;
            // The cell can be ticked but takes no text, as ItemIsEditable is missing here too.
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
            StringGrid1->setItem(r, column, tick);
        }
    }
}

// Touches one column only: a tick set in row 2 of three clears rows 0 and 1, and the other tick
// column stays as it is. The blocked signals keep the clearing from calling the itemChanged
// handler again.
void TFlpz::keepOneTick(int row, int column) {
    const QSignalBlocker quiet(StringGrid1);
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        if (r != row)
            if (QTableWidgetItem* tick = StringGrid1->item(r, column))
                tick->setCheckState(Qt::Unchecked);
}

// Each refusal returns early with the window open and the edits still in the grid; accept is
// reached only after a completed save.
void TFlpz::QDClick() {
    const auto text = [this](int r, int c) {
        const QTableWidgetItem* item = StringGrid1->item(r, c);
        return item ? item->text() : QString();
    };
    const auto ticked = [this](int r, int c) {
        const QTableWidgetItem* item = StringGrid1->item(r, c);
        return item && item->checkState() == Qt::Checked;
    };
    // The edits are in grid order, which fill took from loaded_, so entry r describes the same
    // column in both lists.
    QList<UnitColumnEdit> edits;
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        edits << UnitColumnEdit{text(r, Caption), text(r, Length), ticked(r, Unique),
                                ticked(r, PinYin)};
    // checkInput returns the refusal text, or nothing if the input passes. The lengths it hands
    // out are then compared with loaded_.
    QList<int> lengths;
    if (const auto refusal = UnitColumnConfig::checkInput(edits, &lengths)) {
        kit::prompt(*refusal, context_.ui());
        return;
    }
    // The question comes only if some length shrinks, and answering no returns before anything is
    // written.
    if (UnitColumnConfig::shortens(loaded_, lengths) &&
        !kit::confirm(QStringLiteral("长度被截断部分的数据将会丢失"), context_.ui()))
        return;
    const LogAuthor author = LogAuthor::of(context_.state());
    const ActionRunner runner(context_);
    const std::optional<UnitColumnResult> r =
        runner.result({.failureText = QStringLiteral("【列配置】不成功"),
                       .withReason = true,
                       .transaction = false},
                      [&](db::Connection& conn, ActionControl&) {
                          return UnitColumnConfig(conn).save(edits, author);
                      });
    // No value means the action itself failed, and the runner was given the text for that case. A
    // value whose ok is false is a refusal by save, and its message is shown below.
    if (!r)
        return;
    if (!r->ok) {
        kit::prompt(r->message, context_.ui());
        return;
    }
    // The save is complete by now. If the captions cannot be read again, the cached ones stay and
    // the success is still reported.
    if (const auto captions = runner.result(
            {.transaction = false},
            [](db::Connection& conn, ActionControl&) { return readUnitCaptions(conn); }))
        context_.state().LeiMingRow2 = *captions;
    kit::prompt(QStringLiteral("【列配置】成功，需重新打开窗口才能生效"), context_.ui());
    accept();
}

}  // namespace quillon
