/*
 * Runs one ratio dialog as a three-row table with a blank column at the right edge. showFor binds
 * it to a sheet and rebuilds the table through takeSizes, carrying typed ratios over by position.
 * confirm passes the ratio row to the sheet's applyRatios and hides the window once the sheet
 * accepts it.
 */
#include "orders/tfccbl.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "orders/tfxzcd.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

QPointer<TFccbl> theWindow;

}  // namespace

TFccbl::TFccbl() : QDialog(nullptr) {
    kit::setUp(this, "Fccbl", QStringLiteral("裁床比例"), QSize(640, 220));
    StringGrid1 = new QTableWidget(3, 2, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setVisible(false);
    auto* main = new QVBoxLayout(this);
    main->addWidget(new QLabel(QStringLiteral("注：以第1列的码数为基准")));
    main->addWidget(StringGrid1, 1);
    main->addLayout(kit::buttonBar(
        {kit::button(this, "QR", QStringLiteral("确认(D)"), this, [this] { confirm(); }),
         kit::button(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::hide)}));
}

TFccbl* TFccbl::existing() {
    return theWindow;
}

TFccbl& TFccbl::showFor(TFxzcd& sheet) {
    if (!theWindow)
        theWindow = new TFccbl();
    TFccbl& w = *theWindow;
    // Wired only when the sheet changes; showing the same sheet again would otherwise stack
    // another pair of connections each time.
    if (w.sheet_ != &sheet) {
        if (w.sheet_)
            w.sheet_->disconnect(&w);
        w.sheet_ = &sheet;
        // The sheet going away takes the window off the screen.
        connect(&sheet, &QDialog::finished, &w, [&w, s = &sheet] {
            if (w.sheet_ == s)
                w.hide();
        });
        connect(&sheet, &QObject::destroyed, &w, &QDialog::hide);
    }
    w.takeSizes();
    w.show();
    w.raise();
    return w;
}

void TFccbl::takeSizes() {
    const CutGrid& g = sheet_->grid();
    // Read before the column count changes, because ratios() finds its range from the current
    // width. The constructor's two columns give an empty list, so a first showing starts with
    // blank ratios.
    const QStringList typed = ratios();
    StringGrid1->setColumnCount(g.sizeColumns() + 2);
    const auto put = [this](int r, int c, const QString& t, bool editable) {
        auto* item = new QTableWidgetItem(t);
        if (!editable)
            item->setFlags(Qt::ItemIsEnabled);
        StringGrid1->setItem(r, c, item);
    };
    put(0, 0, QStringLiteral("编号"), false);
    put(1, 0, QStringLiteral("尺码"), false);
    put(2, 0, QStringLiteral("比例"), false);
    for (int k = 0; k < g.sizeColumns(); ++k) {
        put(0, k + 1, QString::number(k + 1), false);
        put(1, k + 1, g.size(CutGrid::kFirstSize + k), false);
        put(2, k + 1, typed.value(k), true);
    }
    for (int r = 0; r < 3; ++r)
        put(r, g.sizeColumns() + 1, QString(), false);
}

QStringList TFccbl::ratios() const {
    QStringList out;
    // Skips the heading column and the blank last one: with 5 sizes there are 7 columns and
    // columns 1 to 5 are read.
    for (int c = 1; c < StringGrid1->columnCount() - 1; ++c)
        out << (StringGrid1->item(2, c) ? StringGrid1->item(2, c)->text() : QString());
    return out;
}

void TFccbl::setRatio(int sizeColumn, const QString& text) {
    StringGrid1->setItem(2, sizeColumn, new QTableWidgetItem(text));
}

bool TFccbl::confirm() {
    // sheet_ turns null when the sheet is destroyed, and a hidden sheet counts as closed.
    if (!sheet_ || !sheet_->isVisible()) {
        hide();
        return false;
    }
    // When the sheet refuses the ratios, the window stays open with them for correction.
    if (!sheet_->applyRatios(ratios()))
        return false;
    hide();
    return true;
}

}  // namespace quillon
