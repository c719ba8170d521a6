/*
 * Scales design distances to the screen and lets a window remember its size and grid columns in
 * the local layout file. QuillonForm calls FormLayout::restore when shown and store when done,
 * while hiding or showing a column writes that column at once. One stored number per column
 * carries both facts: 0 means hidden, anything above is the width. Without a layout file, or after
 * a db::DbError, the window simply carries on with the layout it has.
 */
#include "shell/formlayout.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "platform/widgets/formkit.h"
#include "shell/datamodule.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/routines.h"

namespace quillon {

namespace {
// Holds the override, where 0 means none; the reference lets setScaleFactor write it.
double& overrideFactor() {
    static double f = 0;
    return f;
}
constexpr int kShownWidth = 90;
int columnCount(const QTableView* grid) {
    return grid->model() ? grid->model()->columnCount() : 0;
}
// A column's caption; a widget grid without a header item gives the column's number.
QString headerText(const QTableView* grid, int n) {
    if (const auto* widget = qobject_cast<const QTableWidget*>(grid)) {
        const QTableWidgetItem* item = widget->horizontalHeaderItem(n);
        return item ? item->text() : QString::number(n);
    }
    return grid->model() ? grid->model()->headerData(n, Qt::Horizontal).toString() : QString();
}
}  // namespace

double scaleFactor() {
    if (overrideFactor() > 0)
        return overrideFactor();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    const double dpi = screen->logicalDotsPerInchX();
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

void setScaleFactor(double factor) {
    overrideFactor() = factor > 0 ? factor : 0;
}

int ScaleSize(double x) {
    // The factor is first rounded to thousandths. At 120 dpi it is 1.25, so a distance of 10
    // becomes 10 * 1250 / 1000 = 12.5 before RoundHalfUp makes it whole.
    return RoundHalfUp(x * std::round(1000 * scaleFactor()) / 1000.0);
}

int MarginTweak() {
    // "50" gives 0, "00" gives -50 and "99" gives 49. Text that is no number converts to 0 and so
    // also gives -50.
    return MarginTweakDigits().toInt() - 50;
}

FormLayout::FormLayout(QWidget* window, QString key)
    : QObject(window), window_(window), key_(std::move(key)) {}

void FormLayout::keepGrid(QTableView* grid) {
    grid_ = grid;
}

QMenu* FormLayout::addColumnMenu(const QList<int>& hideableColumns) {
    // The menu takes its captions from the grid and belongs to it, so keepGrid has to be called
    // first.
    if (!grid_)
        return nullptr;
    menu_ = new QMenu(grid_);
    QAction* hide = menu_->addAction(QStringLiteral("隐藏此列"));
    hide->setObjectName(QStringLiteral("HideColumn"));
    connect(hide, &QAction::triggered, this, [this] {
        // menuColumn_ is -1 outside execColumnMenu, and also when the click hit no column; the
        // current column is used then.
        hideColumn(menuColumn_ >= 0 ? menuColumn_ : grid_->currentIndex().column());
    });
    for (int n : hideableColumns) {
        QAction* a = menu_->addAction(headerText(grid_, n));
        a->setObjectName(QStringLiteral("SG__%1").arg(n));
        a->setVisible(false);  // the column is shown at design time
        connect(a, &QAction::triggered, this, [this, n] { showColumn(n); });
    }
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A scroll area reports this position in viewport coordinates, which both columnAt and the
        // mapping expect.
        execColumnMenu(grid_->columnAt(pos.x()), grid_->viewport()->mapToGlobal(pos));
    });
    return menu_;
}

void FormLayout::execColumnMenu(int column, const QPoint& globalPos) {
    if (!menu_)
        return;
    menuColumn_ = column;
    // exec returns only when the menu has closed, so the chosen action still sees menuColumn_; it
    // is reset afterwards.
    menu_->exec(globalPos);
    menuColumn_ = -1;
}

QAction* FormLayout::columnAction(int n) const {
    // Null for a column that was not passed to addColumnMenu, which is how hideColumn recognises
    // columns that must stay.
    return menu_ ? menu_->findChild<QAction*>(QStringLiteral("SG__%1").arg(n)) : nullptr;
}

void FormLayout::setColumnInFile(int n, int value) {
    db::LayoutFile* file = dm().layout();
    if (!file)
        return;
    try {
        file->setColumn(key_, n, value);
    } catch (const db::DbError&) {
        // The local file holds no business data: the window simply forgets it.
    }
}

void FormLayout::hideColumn(int n) {
    QAction* item = columnAction(n);
    if (!grid_ || !item)
        return;  // only columns that may be hidden
    grid_->setColumnHidden(n, true);
    // The 0 overwrites the stored width, so showColumn cannot bring the old one back and uses
    // kShownWidth instead.
    setColumnInFile(n, 0);
    item->setVisible(true);
}

void FormLayout::showColumn(int n) {
    if (!grid_)
        return;
    setColumnInFile(n, kShownWidth);
    if (QAction* item = columnAction(n))
        item->setVisible(false);
    grid_->setColumnHidden(n, false);
    grid_->setColumnWidth(n, kShownWidth);
}

std::optional<db::LayoutRow> FormLayout::restore() {
    db::LayoutFile* file = dm().layout();
    if (!file)
        return std::nullopt;
    std::optional<db::LayoutRow> row;
    try {
        row = file->readLayout(key_);
    } catch (const db::DbError&) {
        return std::nullopt;
    }
    if (!row)
        return std::nullopt;
    if (row->width > 0 && row->height > 0) {
        // A file from elsewhere (or damaged) may hold any size: a window past the desktop is of
        // no use, and one of a million pixels could not even be drawn.
        QSize size(row->width, row->height);
        if (const QScreen* screen = window_->screen())
            size = size.boundedTo(screen->availableVirtualSize());
        window_->resize(size);
    }
    if (grid_) {
        // The bounds match those in store(): column 0 is left alone, and kept_ is capped by the
        // model. With kept_ 5 and eight columns, 1 to 4 are set.
        const int kept = kept_ >= 0 ? std::min(kept_, columnCount(grid_)) : columnCount(grid_);
        for (int n = 1; n < kept; ++n) {
            const auto it = row->a.constFind(n);
            if (it == row->a.constEnd())
                continue;
            // A column the row does not mention keeps its design state.
            grid_->setColumnHidden(n, *it == 0);
            if (*it > 0)
                grid_->setColumnWidth(n, *it);
        }
    }
    if (menu_) {
        for (QAction* a : menu_->actions()) {
            if (!a->objectName().startsWith(QLatin1String("SG__")))
                continue;
            // "SG__12" gives column 12. Its item is offered only while the column is hidden, the
            // opposite of the column itself.
            const int n = a->objectName().mid(4).toInt();
            const auto it = row->a.constFind(n);
            if (it != row->a.constEnd())
                a->setVisible(*it == 0);
        }
    }
    return row;
}

void FormLayout::store(const std::function<void(db::LayoutRow&)>& values) {
    db::LayoutFile* file = dm().layout();
    if (!file)
        return;
    try {
        // Starts from the stored row, so that entries not set here, such as columns beyond kept_,
        // are written back as they were.
        db::LayoutRow row = file->readLayout(key_).value_or(db::LayoutRow{});
        row.billName = key_;
        row.width = window_->width();
        row.height = window_->height();
        if (grid_)
            for (int n = 1;
                 n < (kept_ >= 0 ? std::min(kept_, columnCount(grid_)) : columnCount(grid_)); ++n)
                row.a[n] = grid_->isColumnHidden(n) ? 0 : grid_->columnWidth(n);
        if (values)
            values(row);
        file->writeLayout(row);
    } catch (const db::DbError&) {
        // See setColumnInFile.
    }
}

// formLayout_ is both a member and a child object of this form. As a member it is destroyed before
// the QDialog base, which takes it off the child list, so it is not deleted twice.
QuillonForm::QuillonForm(const QString& layoutKey, QWidget* parent)
    : QDialog(parent), formLayout_(this, layoutKey) {}

void QuillonForm::showEvent(QShowEvent* event) {
    // Once per show() (not when the window comes back from being minimised).
    if (!event->spontaneous()) {
        // A form can be shown again after done(); clearing this lets the next close store its
        // layout too.
        stored_ = false;
        if (auto row = formLayout_.restore())
            restoreValues(*row);
        kit::fitToScreen(this);  // a stored or designed size may not fit this screen
    }
    QDialog::showEvent(event);
}

void QuillonForm::askBeforeEscape(std::function<bool()> unsaved, Ui& ui) {
    unsaved_ = std::move(unsaved);
    ui_ = &ui;
}

void QuillonForm::keyPressEvent(QKeyEvent* event) {
    // The order of the tests matters: unsaved_ may be empty and must not be called then, and ui_
    // is set together with it. A yes falls through to QDialog, whose Esc handling closes the
    // window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && unsaved_ &&
        unsaved_() && !kit::confirm(QStringLiteral("数据未保存，是否退出？"), *ui_)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QuillonForm::done(int result) {
    // Set before storing, so a further done() for the same showing writes nothing. The layout is
    // taken before QDialog::done hides the window.
    if (!stored_) {
        stored_ = true;
        formLayout_.store([this](db::LayoutRow& row) { storeValues(row); });
    }
    QDialog::done(result);
}

}  // namespace quillon
