/*
 * Shared helpers for building the program's windows: captions and shortcuts, Enter moving between
 * fields, form rows, tables, and sizes that fit the splitter or the screen. Most functions act on
 * the widgets they are given and keep nothing. Two things outlast a call: the walker that
 * enterWalks attaches to its fields, and the property by which grid() tells setRow() that a table
 * numbers its rows.
 */
#include "platform/widgets/formkit.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <algorithm>
#include <numeric>

namespace quillon::kit {

namespace {
// Set by grid() and read by setRow(). A table made elsewhere lacks it and counts as not numbered.
const char* const kNumberedProperty = "quillonNumberedGrid";
}

void setUp(QWidget* window, const char* name, const QString& title, QSize size) {
    window->setObjectName(QLatin1String(name));
    window->setWindowTitle(title);
    if (!size.isEmpty())
        window->resize(size);
}

QLineEdit* edit(QWidget* parent, const char* name, int maxLength) {
    auto* e = named<QLineEdit>(parent, name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLabel* heading(const QString& text, double scale) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    return label;
}

bool runKeyAction(const QList<KeyAction>& actions, const QKeyEvent* event) {
    for (const KeyAction& a : actions) {
        // The action's modifiers must be held, but further ones may be too: Ctrl+Shift+S also fits
        // an action for Ctrl+S. The first fit wins, so the narrower combination has to stand
        // earlier in the list.
        if (a.key == event->key() && (event->modifiers() & a.modifiers) == a.modifiers) {
            a.run();
            return true;
        }
    }
    return false;
}

bool isEnterPress(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    // Key_Return is the main key, Key_Enter the one on the keypad.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A "&" mnemonic comes first. Failing that, the last single letter or digit in brackets counts:
// "保存(s)" gives Alt+S, and "(1)保存(S)" gives Alt+S as well.
QKeySequence accelerator(const QString& caption) {
    if (const QKeySequence own = QKeySequence::mnemonic(caption); !own.isEmpty())
        return own;
    static const QRegularExpression marked(QStringLiteral("\\(([A-Za-z0-9])\\)"));
    QRegularExpressionMatch last;
    for (auto it = marked.globalMatch(caption); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return {};
    // Qt's key codes for A to Z and 0 to 9 equal their character codes, hence the upper case.
    return QKeySequence(Qt::ALT | Qt::Key(last.captured(1).toUpper().at(0).unicode()));
}

void setCaption(QAbstractButton* button, const QString& caption) {
    button->setText(caption);
    // Has to come after setText, which resets the shortcut from the text's own mnemonic.
    button->setShortcut(accelerator(caption));
}

namespace {

// Enter moves along a list of fields; see enterWalks.
class EnterWalk : public QObject {
public:
    // Owned by the first field, so the walk ends when that field is destroyed.
    EnterWalk(const QList<QWidget*>& fields) : QObject(fields.value(0)) {
        for (QWidget* f : fields) {
            fields_ << f;
            f->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isEnterPress(event))
            return false;
        // On a button, Enter presses it instead of moving on.
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
            button->click();
            return true;
        }
        const qsizetype at = fields_.indexOf(watched);
        for (qsizetype i = at + 1; at >= 0 && i < fields_.size(); ++i) {
            QWidget* next = fields_[i];
            // Fields that are destroyed, hidden or disabled are passed over. When none is left,
            // the event goes on to the widget itself.
            if (next && next->isVisible() && next->isEnabled()) {
                next->setFocus(Qt::TabFocusReason);
                if (auto* line = qobject_cast<QLineEdit*>(next))
                    line->selectAll();
                return true;
            }
        }
        return false;
    }

private:
    QList<QPointer<QWidget>> fields_;
};

}  // namespace

void enterWalks(const QList<QWidget*>& fields) {
    if (!fields.isEmpty())
        new EnterWalk(fields);
}

void restoreSplitter(QSplitter* splitter, QList<int> stored) {
    const int panes = splitter->count();
    const QList<int> current = splitter->sizes();
    int total = std::accumulate(current.begin(), current.end(), 0);
    // The sizes add up to 0 before the splitter has been laid out; its own extent stands in for
    // them.
    if (total <= 0)
        total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    // A list one short lacks the last pane, which gets the rest: of 900, stored 200 and 300 leave
    // 400.
    if (stored.size() == panes - 1)
        stored << total - std::accumulate(stored.begin(), stored.end(), 0);
    // A wrong count or a size of 0 or less, including a negative rest from above, discards the
    // stored list as a whole.
    if (stored.size() != panes ||
        std::any_of(stored.begin(), stored.end(), [](int size) { return size <= 0; }))
        stored = current;
    // Each shown pane keeps what it needs; what that costs comes from the others' room, the
    // last pane's first.
    QList<int> need(panes, 0);
    for (int i = 0; i < panes; ++i) {
        const QWidget* pane = splitter->widget(i);
        // A hidden pane needs nothing, so it can give up its whole size.
        if (pane->isHidden())
            continue;
        const QSize least = pane->minimumSizeHint().expandedTo(pane->minimumSize());
        need[i] = splitter->orientation() == Qt::Horizontal ? least.width() : least.height();
    }
    int missing = 0;
    for (int i = 0; i < panes; ++i)
        if (stored[i] < need[i]) {
            missing += need[i] - stored[i];
            stored[i] = need[i];
        }
    // With sizes 50, 400, 450 and needs 120, 100, 100, the first pane is raised by 70 and the last
    // falls to 380. If the panes cannot spare enough, the sum stays larger than before.
    for (int i = panes - 1; i >= 0 && missing > 0; --i) {
        const int give = std::min(missing, std::max(0, stored[i] - need[i]));
        stored[i] -= give;
        missing -= give;
    }
    splitter->setSizes(stored);
}

void fitToScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    constexpr int kTitleBar = 29;
    const QRect area = screen->geometry();
    // The height leaves room for a title bar: a screen of 1024 x 768 gives 1024 x 739.
    const QSize room(area.width(), area.height() - kTitleBar);
    const bool tall = window->height() > room.height();
    if (window->width() > room.width() || tall)
        window->resize(window->size().boundedTo(room));
    const QRect frame = window->frameGeometry();
    // right() is the last column inside the area, hence the + 1. The max keeps the upper bound
    // from falling below the lower one, which std::clamp does not allow, when the frame is wider
    // than the screen.
    const int x = std::clamp(frame.left(), area.left(),
                             std::max(area.left(), area.right() + 1 - frame.width()));
    // A window that was too tall goes to the top. Otherwise its lowest position counts the title
    // bar in: 600 high on a screen of 768 gives 139 at most.
    const int y =
        tall ? area.top()
             : std::clamp(frame.top(), area.top(),
                          std::max(area.top(), area.bottom() + 1 - kTitleBar - window->height()));
    if (x != frame.left() || y != frame.top())
        window->move(x, y);
}

void focusAll(QLineEdit* field) {
    field->setFocus();
    field->selectAll();
}

QBoxLayout* buttonBar(std::initializer_list<QWidget*> buttons, Qt::Alignment align) {
    auto* bar = new QHBoxLayout;
    // The stretch takes the spare width, pushing the buttons to the right when it comes first and
    // to the left when it comes last.
    if (align & Qt::AlignRight)
        bar->addStretch();
    for (QWidget* b : buttons)
        bar->addWidget(b);
    if (!(align & Qt::AlignRight))
        bar->addStretch();
    return bar;
}

FormGrid& FormGrid::row(const QString& caption, std::initializer_list<QWidget*> fields) {
    return row(new QLabel(caption), fields);
}

FormGrid& FormGrid::row(QLabel* caption, std::initializer_list<QWidget*> fields) {
    layout_->addWidget(caption, next_, 0);
    int column = 1;
    for (QWidget* field : fields) {
        // Columns count from 1 after the caption, so the last field's column equals the number of
        // fields. It spans what is left: with 6 columns and two fields, the second starts at 2 and
        // spans 4. `columns_` has to be larger than the number of fields.
        const bool last = column == int(fields.size());
        layout_->addWidget(field, next_, column, 1, last ? columns_ - column : 1);
        ++column;
    }
    ++next_;
    return *this;
}

FormGrid& FormGrid::note(const QString& text) {
    layout_->addWidget(new QLabel(text), next_++, 0, 1, columns_);
    return *this;
}

FormGrid& FormGrid::stretch() {
    // Uses up an empty row that takes the spare height, keeping the rows above together.
    layout_->setRowStretch(next_++, 1);
    return *this;
}

QTableWidget* grid(QWidget* parent, const char* name, const GridSpec& spec) {
    // Given headers decide the number of columns; `spec.columns` counts only without them.
    const int columns = spec.headers.isEmpty() ? spec.columns : int(spec.headers.size());
    auto* g = new QTableWidget(0, columns, parent);
    g->setObjectName(QLatin1String(name));
    if (!spec.headers.isEmpty())
        g->setHorizontalHeaderLabels(spec.headers);
    g->setProperty(kNumberedProperty, spec.numbered);
    // The numbers are a column of their own, so the row header is never shown.
    g->verticalHeader()->hide();
    if (spec.rowHeight > 0)
        g->verticalHeader()->setDefaultSectionSize(spec.rowHeight);
    g->setSelectionBehavior(spec.wholeRows ? QAbstractItemView::SelectRows
                                           : QAbstractItemView::SelectItems);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    if (!spec.editable)
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setAlternatingRowColors(spec.bands);
    QHeaderView* header = g->horizontalHeader();
    if (spec.numbered && columns > 0)
        header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    if (spec.stretchColumn >= 0) {
        // Otherwise the last column would stretch as well and share the room with the chosen one.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(spec.stretchColumn, QHeaderView::Stretch);
    }
    for (int column : spec.hiddenColumns)
        g->setColumnHidden(column, true);
    return g;
}

void setRow(QTableWidget* grid, int row, const QStringList& texts) {
    // Grows the table when needed, so rows can be filled without setting their number first.
    if (grid->rowCount() <= row)
        grid->setRowCount(row + 1);
    int column = 0;
    // In a numbered table the first column shows the row counted from 1, and `texts` starts in the
    // second. The table owns the new items and deletes those they replace.
    if (grid->property(kNumberedProperty).toBool()) {
        auto* number = new QTableWidgetItem(QString::number(row + 1));
        number->setTextAlignment(Qt::AlignCenter);
        grid->setItem(row, column++, number);
    }
    for (const QString& text : texts)
        grid->setItem(row, column++, new QTableWidgetItem(text));
}

}  // namespace quillon::kit
