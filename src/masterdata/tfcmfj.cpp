/*
 * Shows the sizes of the editor's current process with a price ratio for each, and works out three
 * rates per size from those ratios. fill() runs on each show requested by the program, loads the
 * stored ratios and ends in compute(), which runs again after typing or a click in the grid.
 * QDClick() saves the typed rows, then marks the process row in the editor's grid and closes. The
 * editor is held by reference, so it must outlive the window; its grid and current row are read
 * afresh at each step.
 */
#include "masterdata/tfcmfj.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "masterdata/confirmbuttons.h"
#include "masterdata/dialogparts.h"
#include "platform/widgets/entrygrid.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

// compute() writes to column Rate1 + i for i = 0 to 2, so the three rate columns must stay
// adjacent and in this order. Count has to stay last, as it gives the number of columns.
enum Column { RowNo, Size, Ratio, Rate1, Rate2, Rate3, Count };

}  // namespace

TFcmfj::TFcmfj(const WindowContext& context, StyleEditorAccess& editor, Options options,
               QWidget* parent)
    : QuillonForm(QStringLiteral("尺码分价"), parent),
      context_(context),
      editor_(editor),
      options_(options) {
    kit::setUp(this, "Fcmfj", QStringLiteral("尺码分价"));
    KH = kit::edit(this, "KH");
    GXH = kit::edit(this, "GXH");
    GJ1 = kit::edit(this, "GJ1");
    GJ2 = kit::edit(this, "GJ2");
    GJ3 = kit::edit(this, "GJ3");
    for (QLineEdit* e : {KH, GXH, GJ1, GJ2, GJ3})
        e->setReadOnly(true);
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(Count);
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("尺码"),
                                            QStringLiteral("工价价比"), QStringLiteral("工价一"),
                                            QStringLiteral("工价二"), QStringLiteral("工价三")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnHidden(Rate1, !options_.viewRates);
    StringGrid1->setColumnHidden(Rate2, !options_.multiPrice);
    StringGrid1->setColumnHidden(Rate3, !options_.multiPrice);
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { compute(); });
    // filling_ is up while fill() and compute() write cells. A callback that arrives then is
    // ignored, so compute() cannot set itself off again and typed_ records typing alone. The last
    // row is given as a function because fill() changes the row count later.
    entry_ = new kit::EntryGrid(
        StringGrid1, kit::EntryGrid::down(0, [this] { return StringGrid1->rowCount() - 1; }),
        [this](int, int, const QString&) {
            if (!filling_) {
                compute();
                typed_ = true;
            }
            return true;
        });
    askBeforeEscape([this] { return typed_; }, context_.ui());

    std::tie(QD, TC) = addConfirmButtons(this, &TFcmfj::QDClick);
    QD->setEnabled(options_.editable);

    auto* header = new QGridLayout;
    // The returned caption widget lets a rate without permission be hidden together with its
    // field.
    const auto put = [this, header](int r, int c, const QString& caption, QLineEdit* e) {
        return addLabelledField(header, r, c, caption, e, this);
    };
    put(0, 0, QStringLiteral("款号"), KH);
    put(0, 1, QStringLiteral("工序号"), GXH);
    put(1, 0, QStringLiteral("工价一"), GJ1)->setVisible(options_.viewRates);
    GJ1->setVisible(options_.viewRates);
    put(1, 1, QStringLiteral("工价二"), GJ2)->setVisible(options_.multiPrice);
    put(1, 2, QStringLiteral("工价三"), GJ3)->setVisible(options_.multiPrice);
    GJ2->setVisible(options_.multiPrice);
    GJ3->setVisible(options_.multiPrice);
    auto* note = new QLabel(QStringLiteral("注：【数量入菲】和【返工入菲】不能按码分价"), this);
    note->setStyleSheet(QStringLiteral("color: red"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(StringGrid1, 1);
    layout->addWidget(note);
    layout->addLayout(kit::buttonBar({QD, TC}));
    resize(ScaleSize(520), ScaleSize(420));
}

// Spontaneous shows come from the window system, for example when a minimised window is restored.
// Filling then would overwrite ratios typed but not yet saved.
void TFcmfj::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    if (!e->spontaneous())
        fill();
}

void TFcmfj::fill() {
    const StyleGrid& grid = editor_.editedGrid();
    const int row = editor_.editedRow();
    // A current row outside the grid gives an empty process here. A process number that wholeOf()
    // cannot turn into a whole number becomes 0.
    const ProcessRow p = row >= 0 && row < grid.size() ? grid.rows()[row] : ProcessRow{};
    process_ = StyleGrid::wholeOf(p.no).value_or(0);
    KH->setText(editor_.editedStyle());
    GXH->setText(p.no);
    QLineEdit* rates[] = {GJ1, GJ2, GJ3};
    for (int i = 0; i < 3; ++i) {
        const QString shown = StyleGrid::showRate(p.rates[i], options_.viewRates);
        rates[i]->setText(shown.isEmpty() ? QStringLiteral("0") : shown);
    }
    QList<SizeRatio> ratios = SizeRatios(context_.db()).read(KH->text(), process_);
    // One blank row is kept so that there is a place to type the first size, and so that row 0
    // exists for setCurrentCell() below.
    if (ratios.isEmpty())
        ratios << SizeRatio{};
    filling_ = true;
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(int(ratios.size()));
    for (int r = 0; r < ratios.size(); ++r) {
        StringGrid1->setItem(r, RowNo, textCell(QString::number(r + 1), false));
        StringGrid1->setItem(r, Size, textCell(ratios[r].size, options_.editable));
        StringGrid1->setItem(r, Ratio, textCell(ratios[r].ratio, options_.editable));
    }
    // The flag is lowered before compute(), which raises and lowers it itself. Called inside the
    // block above, compute() would end the guard early.
    filling_ = false;
    compute();
    StringGrid1->setCurrentCell(0, Ratio);
}

// Gives one entry per grid row, with empty text for a missing cell, so an index in the list is
// also the row number. compute() depends on that.
QList<SizeRatio> TFcmfj::rows() const {
    QList<SizeRatio> out;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const QTableWidgetItem* size = StringGrid1->item(r, Size);
        const QTableWidgetItem* ratio = StringGrid1->item(r, Ratio);
        out << SizeRatio{size ? size->text() : QString(), ratio ? ratio->text() : QString()};
    }
    return out;
}

void TFcmfj::compute() {
    // The real rates of the editor's row: masked ones are never computed with.
    const StyleGrid& grid = editor_.editedGrid();
    const int row = editor_.editedRow();
    const ProcessRow p = row >= 0 && row < grid.size() ? grid.rows()[row] : ProcessRow{};
    filling_ = true;
    const QList<SizeRatio> ratios = rows();
    // With i = 1 the second rate times the row's ratio goes to Rate1 + 1, the Rate2 column.
    // Masking by viewRates is applied to the product, as the last step before display.
    for (int r = 0; r < ratios.size(); ++r)
        for (int i = 0; i < 3; ++i)
            StringGrid1->setItem(
                r, Rate1 + i,
                textCell(StyleGrid::showRate(SizeRatios::product(p.rates[i], ratios[r].ratio),
                                             options_.viewRates),
                         false));
    filling_ = false;
}

// commit() comes first so that text still being typed in a cell is part of rows(). If it returns
// false the window stays open.
void TFcmfj::QDClick() {
    if (!entry_->commit())
        return;
    if (!options_.editable)
        return;
    const QList<SizeRatio> typed = rows();
    // The save comes before the editor's grid is touched, so a refusal leaves both the window and
    // the process row as they were.
    const QString refusal = SizeRatios(context_.db()).save(KH->text(), process_, typed);
    if (!refusal.isEmpty()) {
        kit::prompt(refusal, context_.ui());
        return;
    }
    // One ratio that is not blank is enough: "", " " and "1.2" give true, while "" and " " give
    // false.
    bool priced = false;
    for (const SizeRatio& r : typed)
        priced = priced || !r.ratio.trimmed().isEmpty();
    StyleGrid& grid = editor_.editedGrid();
    const int row = editor_.editedRow();
    if (row >= 0 && row < grid.size())
        grid.rows()[row].sizePriced = priced;
    editor_.gridChanged(row, stylecol::Rate1);
    accept();
}

}  // namespace quillon
