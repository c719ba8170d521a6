#pragma once

#include <QAbstractButton>
#include <QKeyCombination>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QShortcut>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <type_traits>

class QBoxLayout;
class QEvent;
class QGridLayout;
class QKeyEvent;
class QLineEdit;
class QSplitter;
class QTableWidget;

// The form kit: what every hand-built window repeats, one call each. Controls keep the object
// names the program gives them ("B01", "QD", "Edit1"), so pass those as `name`.
//
//   setUp(this, "TFbmsz", QStringLiteral("部门设置"), {520, 400});
//   QD = button(this, "QD", QStringLiteral("确认(D)"), this, &TFbmsz::save);
//   TC = button<TXPButton>(panel, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
//   Edit1 = edit(this, "Edit1", 40);
//   shortcut(this, "Ctrl+Q", &QDialog::reject);
//   FormGrid(gridLayout).row(QStringLiteral("部门名称"), {Edit1}).stretch();
//   Grid1 = grid(this, "StringGrid1", {.headers = {{}, QStringLiteral("部门")}});
//   setRow(Grid1, 0, {QStringLiteral("裁床")});  // column 0 gets the number 1
//
// The shell adds the prompts (shell/formkit.h).
namespace quillon::kit {

// Names and titles a window, and gives it its design size (an empty size keeps Qt's).
void setUp(QWidget* window, const char* name, const QString& title, QSize size = {});

// A widget of class W made as W(text, parent), with its object name: QLabel, QLineEdit,
// QCheckBox, QPushButton, the shell's TXPButton …
template <class W>
W* named(QWidget* parent, const char* name, const QString& text = {}) {
    auto* w = new W(text, parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A button (QPushButton by default, or any class with W(caption, parent) and a clicked()
// signal, such as TXPButton) whose click runs `slot` of `receiver`: a member function or a
// lambda. Alt and the letter in the caption's "(X)" press it. A QPushButton never takes an Enter
// meant for its window (autoDefault off): make the one that should setDefault(true). The key a
// caption names: Alt+X for a caption holding "(X)" (or "&X"); empty for none.
QKeySequence accelerator(const QString& caption);
// Gives a Qt button the caption and the Alt key it names (setText alone drops the key).
void setCaption(QAbstractButton* button, const QString& caption);

template <class B = QPushButton, class R, class Slot>
B* button(QWidget* parent, const char* name, const QString& caption, R* receiver, Slot slot) {
    B* b = named<B>(parent, name, caption);
    if constexpr (std::is_base_of_v<QPushButton, B>)
        b->setAutoDefault(false);
    if constexpr (std::is_base_of_v<QAbstractButton, B>)
        setCaption(b, caption);
    QObject::connect(b, &B::clicked, receiver, std::move(slot));
    return b;
}

// A line edit with its object name; maxLength 0 keeps Qt's limit.
QLineEdit* edit(QWidget* parent, const char* name, int maxLength = 0);

// A bold heading, `scale` times the window's font.
QLabel* heading(const QString& text, double scale = 1.25);

// A key sequence ("Ctrl+T") of the window that runs `slot` of the window (a member function or
// a lambda) while the window is active.
template <class R, class Slot>
QShortcut* shortcut(R* window, const char* keys, Slot slot) {
    auto* s = new QShortcut(QKeySequence(QString::fromLatin1(keys)), window);
    QObject::connect(s, &QShortcut::activated, window, std::move(slot));
    return s;
}

// Keys a window handles in its own keyPressEvent or event filter, where a QShortcut will not do
// (plain keys, keys that must also work inside a control that filters them). An action matches
// its key while at least its modifiers are held.
struct KeyAction {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::function<void()> run;
};
// Runs the first action that matches the key press; false when none does.
bool runKeyAction(const QList<KeyAction>& actions, const QKeyEvent* event);
// A key press of Return or Enter (the program's "next field" key).
bool isEnterPress(const QEvent* event);

// Enter in one of `fields` puts the cursor into the next one shown and enabled; Enter on a
// button of the list presses it. The walk lives as long as the first field.
void enterWalks(const QList<QWidget*>& fields);

// Puts the cursor into the field with its text selected (after a refusal, on a shortcut).
void focusAll(QLineEdit* field);

// Gives a splitter the pane sizes stored in its window's layout row: `stored` lists the sizes
// from the first pane on, all of them or all but the last (which then takes the rest). A pane
// never gets less than it needs to show itself; when the count does not match the panes, or a
// size is not positive, the splitter keeps the sizes the window gave it.
void restoreSplitter(QSplitter* splitter, QList<int> stored);

// Keeps a window on its screen: no wider than the screen and no taller than its height less
// 29 (the title bar's room; a window that was taller takes that height at the top), its frame
// moved inside the screen.
void fitToScreen(QWidget* window);

// A row of buttons: right-aligned (stretch first) or left-aligned (stretch last).
QBoxLayout* buttonBar(std::initializer_list<QWidget*> buttons,
                      Qt::Alignment align = Qt::AlignRight);

// Fills a grid layout row by row: a caption in column 0, then its fields, the last field
// spanning to the last of `columns`.
class FormGrid {
public:
    explicit FormGrid(QGridLayout* layout, int columns = 2) : layout_(layout), columns_(columns) {}
    QGridLayout* layout() const { return layout_; }

    FormGrid& row(const QString& caption, std::initializer_list<QWidget*> fields);
    FormGrid& row(QLabel* caption, std::initializer_list<QWidget*> fields);
    // A line of text across every column.
    FormGrid& note(const QString& text);
    // The rows below take the room left.
    FormGrid& stretch();

private:
    QGridLayout* layout_;
    int columns_;
    int next_ = 0;
};

// How a string grid is set up, the program's way: the fixed first row holds the captions, the
// fixed first column (when numbered) the row numbers, rows are picked whole, one at a time,
// and nothing is edited in place.
struct GridSpec {
    QStringList headers = {};       // captions of the fixed first row; their count is the columns
    int columns = 0;                // when the captions come later: the number of columns
    bool numbered = true;           // column 0 holds the row numbers that setRow writes
    int stretchColumn = -1;         // the column that takes the room left
    QList<int> hiddenColumns = {};  // columns that hold keys, never shown
    int rowHeight = 0;              // 0: the style's
    bool wholeRows = true;          // a click picks the whole row
    bool editable = false;          // cells edited in place
    bool bands = true;              // alternate rows shaded
};
QTableWidget* grid(QWidget* parent, const char* name, const GridSpec& spec);
// Writes row `row` (from 0), growing the grid as needed: in a numbered grid column 0 gets the
// number row + 1, centred, and the texts follow from column 1; otherwise from column 0.
void setRow(QTableWidget* grid, int row, const QStringList& texts);

}  // namespace quillon::kit
