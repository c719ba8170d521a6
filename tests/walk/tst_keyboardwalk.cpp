/*
 * Types into the entry windows key by key and checks where each value lands, which prompts appear
 * and what gets stored. The cases are rows of a table; a row carries the functions that ready its
 * window and check its save, next to the typed values and the expected results. The test method
 * runs one row in a fixed order: data, window, starting focus, typing, landed values, prompts,
 * save. Keys go to whichever widget has the focus at that moment, so the widget a row focuses
 * first decides where its typing begins.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QtTest>
#include <functional>

#include "admin/tfjjpz.h"
#include "capture/tfslrf.h"
#include "capture/tfxzrfsl.h"
#include "masterdata/tfcmfj.h"
#include "masterdata/tfdwxx.h"
#include "masterdata/tfdwxxxz.h"
#include "masterdata/tfxzkh.h"
#include "masterdata/tfzyxxxz.h"
#include "orders/tflldd.h"
#include "orders/tfxzcd.h"
#include "orders/tfxzcdi.h"
#include "orders/tfxzdd.h"
#include "reports/tfzygzb.h"
#include "reports/wagegrid.h"
#include "shell/controls.h"
#include "shell/tftishi.h"
#include "support/testregistry.h"
#include "walkdesk.h"

using namespace quillon;

namespace {

// A value a clerk types into the focused widget, key by key, as a keyboard sends it.
void typeKeys(const QString& text) {
    // The focus widget is asked for again at each character, because the first key in a grid cell
    // can open an editor that takes the focus. An empty text sends nothing.
    for (const QChar ch : text) {
        // Qt's key codes for ASCII letters are those of the capitals, so 'a' is sent as Qt::Key_A
        // with the text "a". A character such as 红 has no key code and travels in the text alone.
        const Qt::Key key = ch.unicode() < 128 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, QString(ch),
                            Qt::NoModifier);
    }
}

// Value, Enter, value, Enter …: each Enter is handled as the event loop would before the next
// key arrives. "⎋", "⇥", "↓" and "↑" are the keys Esc, Tab and the arrows, pressed alone;
// "⌥D" is Alt+D.
void typeWithEnter(const QStringList& values) {
    static const QHash<QString, Qt::Key> keys{{QStringLiteral("⎋"), Qt::Key_Escape},
                                              {QStringLiteral("⇥"), Qt::Key_Tab},
                                              {QStringLiteral("↓"), Qt::Key_Down},
                                              {QStringLiteral("↑"), Qt::Key_Up}};
    // An empty value sends Enter alone, which accepts what the field already holds or passes over
    // a cell. A symbol counts as a key only when it is the whole value.
    for (const QString& v : values) {
        if (keys.contains(v)) {
            QTest::keyClick(QApplication::focusWidget(), keys[v]);
        } else if (v.startsWith(u'⌥')) {
            // The character code is used as the key code without change, so the letter after ⌥
            // must be a capital: D is 0x44, which is Qt::Key_D.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(v.at(1).unicode()),
                            Qt::AltModifier);
            QTest::qWait(200);  // a push button shows itself pressed before it clicks
        } else {
            typeKeys(v);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        // Two rounds, so that work queued while the first one runs also gets its turn before the
        // next key or the checks.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}

// Answers as scripted; where screenshots are kept, the real prompt is also put on the screen
// and the whole screen kept, as the clerk saw it.
class PromptShots : public test::ScriptedUi {
public:
    // The picture is an extra: the record and the answer come from ScriptedUi in either case. The
    // file number is the count of prompts recorded before this one, so the first prompt of the
    // typing is prompt-0, as walk() empties the record just before it.
    bool showPrompt(PromptKind kind, const QString& message) override {
        const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            TFtishi* prompt = TFtishi::instance();
            prompt->prepare(kind, message);
            prompt->show();
            QTest::qWait(300);
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QStringLiteral("%1/prompt-%2.png").arg(dir).arg(shown.size()));
            prompt->hide();
        }
        return ScriptedUi::showPrompt(kind, message);
    }
};

// Where a value must have landed: "row,column" of the walked grid, or a field's object name;
// "focus" names the widget that has the cursor at the end, "shown" says whether the window is
// still open ("shown:name" whether that widget of it shows).
struct Landed {
    // The part before the equals sign in the compared strings; landedText() decides what it refers
    // to.
    QString where;
    QString text;
};

// One entry window: how it is opened and made ready, what is typed from where, where each
// value must land, the prompts it must show, and what its save must have stored.
struct Walk {
    // Also the label of the test row. The rows in walks() fill this struct by position, so a new
    // member belongs at the end with a default; put in between, it would shift the values of the
    // rows after it.
    const char* name;
    const char* className;  // opened through the registry; empty: `prepare` makes it
    const char* mode;
    const char* bt2;
    // Fills what the clerk fills first; returns the widget the typing starts in, focused.
    std::function<QWidget*(QWidget* window, test::WalkDesk& desk)> prepare;
    // Sent by typeWithEnter(), so Enter follows each entry except the key symbols and the Alt
    // letters.
    QStringList typed;
    QList<Landed> landed;
    // Compared whole and in order. Left empty, it demands that the typing raise no prompt at all.
    QStringList prompts = {};
    // Runs last, after the landed values and the prompts were compared, so it may change the
    // window freely.
    std::function<void(QWidget* window, test::WalkDesk& desk)> saved = {};
    // What the account set must hold before the window opens.
    std::function<void(test::WalkDesk& desk)> before = {};
    // Answers to the questions asked on the way.
    QList<bool> answers = {};
};

// The cell is made current before the grid gets the focus, so the first key goes to that cell. The
// grid is returned as the start widget, which landedText() needs to read cells.
QWidget* at(QTableWidget* grid, int row, int column) {
    grid->setCurrentCell(row, column);
    grid->setFocus();
    return grid;
}

// The special words are tried first, then a cell address, then an object name, so a field called
// "focus" or starting with "shown" could not be read. The start widget must still exist here, even
// when the walk has closed its window. A cell address is valid only if the start widget is a
// QTableWidget, as the cast is unchecked.
QString landedText(QWidget* start, const QString& where) {
    static const QRegularExpression cell(QStringLiteral("^(\\d+),(\\d+)$"));
    if (where == QLatin1String("focus"))
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "-";
    if (where.startsWith(QLatin1String("shown"))) {
        // "shown:ListBox1" looks up the child ListBox1; plain "shown" takes the window itself. A
        // child that is not found reads as "no", just like a hidden one.
        const QWidget* w = where.contains(u':')
                               ? start->window()->findChild<QWidget*>(where.section(u':', 1))
                               : start->window();
        return w && w->isVisible() ? QStringLiteral("yes") : QStringLiteral("no");
    }
    if (const auto m = cell.match(where); m.hasMatch()) {
        const QTableWidgetItem* item =
            static_cast<QTableWidget*>(start)->item(m.captured(1).toInt(), m.captured(2).toInt());
        // A cell without an item reads as "-", which differs from an item with empty text. A row
        // that expects "" therefore demands that the item exists.
        return item ? item->text() : QStringLiteral("-");
    }
    // The search covers the window that holds the start widget, so a walk in a second window must
    // return a widget of that one.
    QWidget* field = start->window()->findChild<QWidget*>(where);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* box = qobject_cast<QComboBox*>(field))
        return box->currentText();
    return QStringLiteral("-");
}

// The order form with the colours 红, 蓝 and the sizes S, M, L; `down` picks the Enter
// direction.
std::function<QWidget*(QWidget*, test::WalkDesk&)> orderMatrix(bool down) {
    // Colours and sizes go in through the form's own add methods, which lay out the grid: rows 2
    // and 3 for 红 and 蓝, columns 2 to 4 for S, M and L. With Enter going right, 1 to 6 fill row 2
    // and then row 3; going down, 1 and 2 fill column 2 first. Either way the total in 4,5 is 21.
    // The number D1 is the one savedOrder() asks for.
    return [down](QWidget* window, test::WalkDesk&) {
        auto* w = static_cast<TFxzdd*>(window);
        w->DDH->setText(QStringLiteral("D1"));
        for (const char* colour : {"红", "蓝"}) {
            w->Edit1->setText(QString::fromUtf8(colour));
            w->colourAdd();
        }
        for (const char* size : {"S", "M", "L"}) {
            w->Edit2->setText(QString::fromUtf8(size));
            w->sizeAdd();
        }
        (down ? w->RadioButton1 : w->RadioButton2)->setChecked(true);
        return at(w->StringGrid1, 2, 2);
    };
}

// Saves the order, after `typing` into the current cell without Enter (as with 保存 clicked
// while the cell is being typed in); the stored quantities must add up to `total`.
std::function<void(QWidget*, test::WalkDesk&)> savedOrder(qint64 total, QString typing = {}) {
    return [total, typing](QWidget* window, test::WalkDesk& desk) {
        // No Enter follows, so the cell's editor is still open when the save starts and its text
        // must be taken over by the save. In the walk that types 1 and 2 and then 3 here, the
        // stored sum is 6 only if the 3 was kept.
        typeKeys(typing);
        static_cast<TFxzdd*>(window)->BCClick();
        QCOMPARE(desk.conn()
                     .scalar(QStringLiteral("SELECT SUM(SHULIANG) FROM DINGDANMINGXI WHERE "
                                            "DingDanHao = 'D1'"))
                     .toLongLong(),
                 total);
    };
}

// The list sheet of a new order, the cursor on the first row's `column`.
QWidget* listSheet(QWidget* window, int column) {
    // Column 1 is the colour. The values 白色, S, empty, 100, 30 fill columns 1, 2, 4 and 5, the
    // empty one passing over column 3, and the next value starts row 1. In the walk with a total
    // too big, the refused number leaves the cursor in column 4, so 100 lands there; with 30
    // beside it, columns 6 and 7 show 3 and 10, as 100 = 3 × 30 + 10.
    auto* w = static_cast<TFxzcdi*>(window);
    w->KH->setCurrentText(QStringLiteral("K1"));
    return at(w->StringGrid1, 0, column);
}

// The wage sheet 一月 of 张三 and 李四, the cursor on 张三's first 增加.
QWidget* wageSheet(QWidget* window, test::WalkDesk& desk) {
    // The sheet needs two workers so that Enter has a second row to go to; E1 is expected to be
    // there already.
    desk.conn().exec(QStringLiteral(
        "INSERT INTO employee (dept_no, emp_no, emp_name) VALUES (1, 'E2', '李四')"));
    auto* w = static_cast<TFzygzb*>(window);
    // The sheet is created through the form, but its lines are inserted straight into the table.
    // They must be in before selectSheet(), which is what brings them into the grid.
    w->GZ_TJClick();
    w->Group_GZBM->setText(QStringLiteral("一月"));
    w->Group_QDClick();
    for (const char* worker : {"E1", "E2"})
        desk.conn().exec(
            QStringLiteral("INSERT INTO GongZi_MX (FLCode, GongHao) VALUES ('一月', ?)"),
            {QString::fromLatin1(worker)});
    w->selectSheet(QStringLiteral("一月"));
    return at(w->StringGrid1, 0, wagecol::Add0);
}

// A new employee's editor, the cursor in 工号.
QWidget* employeeEditor(QWidget*, test::WalkDesk& desk) {
    // The window passed in is null, as the rows using this name no class. The editor made here
    // takes its place, and later lookups find it through the returned Edit1.
    auto* w = static_cast<TFzyxxxz*>(
        desk.show(new TFzyxxxz(WindowContext::current(), EmployeeEditorRequest{}, [] {})));
    w->Edit1->setFocus();
    return w->Edit1;
}

// The holidays' list of dates, the cursor on the first.
QWidget* holidayDates(QWidget* window, test::WalkDesk&) {
    // Enter goes down the column, so two dates typed from here land in 0,1 and 1,1.
    return at(static_cast<TFjjpz*>(window)->StringGrid1, 0, 1);
}

// ScriptedUi records a prompt as its kind, a colon and the message, so expected prompts are
// written in that form.
const QString kUnsaved = QStringLiteral("Question: 数据未保存，是否退出？");

// Called once to name the test rows and again in every run, with the position as the only link, so
// it must return the same rows in the same order each time. Opening windows or touching data
// belongs in a row's functions, not here. In the row with a number too big, 5 lands in 2,2, the
// refused number leaves the cursor in 2,3, and 7 lands there, giving a total of 12.
QList<Walk> walks() {
    const QStringList oneToSix{"1", "2", "3", "4", "5", "6"};
    const QStringList twelveTens(12, QStringLiteral("10"));
    return {
        {"order matrix, Enter right",
         "TFxzdd",
         "XZDD",
         "",
         orderMatrix(false),
         oneToSix,
         {{"2,2", "1"},
          {"2,3", "2"},
          {"2,4", "3"},
          {"3,2", "4"},
          {"3,3", "5"},
          {"3,4", "6"},
          {"4,5", "21"}},
         {},
         savedOrder(21)},
        {"order matrix, Enter down",
         "TFxzdd",
         "XZDD",
         "",
         orderMatrix(true),
         oneToSix,
         {{"2,2", "1"},
          {"3,2", "2"},
          {"2,3", "3"},
          {"3,3", "4"},
          {"2,4", "5"},
          {"3,4", "6"},
          {"4,5", "21"}},
         {},
         savedOrder(21)},
        {"order matrix, saved while a cell is typed in",
         "TFxzdd",
         "XZDD",
         "",
         orderMatrix(false),
         {"1", "2"},
         {{"2,2", "1"}, {"2,3", "2"}},
         {},
         savedOrder(6, QStringLiteral("3"))},
        {"order matrix, a number too big",
         "TFxzdd",
         "XZDD",
         "",
         orderMatrix(false),
         {"5", "99999999999", "7"},
         {{"2,2", "5"}, {"2,3", "7"}, {"2,4", ""}, {"4,5", "12"}},
         {"Asterisk: 【红/M】只能输入整数,最大2147483647"}},
        {"order matrix, Esc asks, yes closes",
         "TFxzdd",
         "XZDD",
         "",
         orderMatrix(false),
         {"5", "⎋"},
         {{"2,2", "5"}, {"shown", "no"}},
         {kUnsaved},
         {},
         {},
         {true}},
        {"matrix cutting sheet",
         "TFxzcd",
         "XZCD",
         "新扎",
         [](QWidget* window, test::WalkDesk&) {
             // Four colours and three sizes make twelve cells, rows 2 to 5 by columns 3 to 5, one
             // for each of the twelve tens. Enter goes down, so the last ten lands in 5,5.
             auto* w = static_cast<TFxzcd*>(window);
             w->KH->setCurrentText(QStringLiteral("K1"));
             for (const char* colour : {"红", "蓝", "白", "黑"})
                 w->addColour(QString::fromUtf8(colour));
             for (const char* size : {"S", "M", "L"})
                 w->addSize(QString::fromUtf8(size));
             return at(w->StringGrid1, 2, 3);
         },
         twelveTens + QStringList{QStringLiteral("⎋")},
         {{"2,3", "10"},
          {"5,3", "10"},
          {"2,4", "10"},
          {"5,4", "10"},
          {"2,5", "10"},
          {"5,5", "10"},
          {"shown", "yes"}},
         {kUnsaved},
         [](QWidget* window, test::WalkDesk&) {
             auto* w = static_cast<TFxzcd*>(window);
             // Twelve cells of 10 give 12 and 120. The Esc before was answered with no, so the
             // window is still open and must have kept its sums.
             QCOMPARE(w->ZHZH->text(), QStringLiteral("12"));
             QCOMPARE(w->CS->text(), QStringLiteral("120"));
         },
         {},
         {false}},
        {"list cutting sheet",
         "TFxzcdi",
         "XZCD2",
         "新扎",
         [](QWidget* window, test::WalkDesk&) { return listSheet(window, TFxzcdi::Colour); },
         {"白色", "S", "", "100", "30", "黑色"},
         {{"0,1", "白色"}, {"0,2", "S"}, {"0,4", "100"}, {"0,5", "30"}, {"1,1", "黑色"}}},
        {"list cutting sheet, a total too big",
         "TFxzcdi",
         "XZCD2",
         "新扎",
         [](QWidget* window, test::WalkDesk&) { return listSheet(window, TFxzcdi::Colour); },
         {"白色", "S", "", "99999999999", "100", "30"},
         {{"0,4", "100"}, {"0,5", "30"}, {"0,6", "3"}, {"0,7", "10"}, {"focus", "StringGrid1"}},
         {"Asterisk: 第1行【总数】只能输入整数,最多9位"}},
        {"list cutting sheet, Esc on the pick list, then on the sheet",
         "TFxzcdi",
         "XZCD2",
         "新扎",
         [](QWidget* window, test::WalkDesk&) { return listSheet(window, TFxzcdi::Colour); },
         {"白色", "S", "", "100", "30", "⎋", "⎋"},
         {{"0,1", "白色"}, {"0,4", "100"}, {"shown:ListBox1", "no"}, {"shown", "yes"}},
         {kUnsaved},
         {},
         {},
         {false}},
        {"list cutting sheet, Esc with nothing typed",
         "TFxzcdi",
         "XZCD2",
         "新扎",
         [](QWidget* window, test::WalkDesk&) { return listSheet(window, TFxzcdi::Dye); },
         {"⎋"},
         {{"shown", "no"}}},
        {"style processes",
         "TFxzkh",
         "XZKH",
         "",
         [](QWidget* window, test::WalkDesk&) {
             // Five processes give five rows, but six rates are typed: after the last row Enter
             // returns to the first, so 0.9 replaces the 0.35 typed at the start.
             auto* w = static_cast<TFxzkh*>(window);
             w->KH->setText(QStringLiteral("K2"));
             w->GXS->setText(QStringLiteral("5"));
             w->CRGX->click();
             return at(w->StringGrid1, 0, stylecol::Rate1);
         },
         {"0.35", "0.50", "0.20", "1.00", "0.80", "0.9", "⎋"},
         {{"0,3", "0.9"},
          {"1,3", "0.50"},
          {"2,3", "0.20"},
          {"3,3", "1.00"},
          {"4,3", "0.80"},
          {"shown", "yes"}},
         {kUnsaved},
         [](QWidget* window, test::WalkDesk& desk) {
             // Saving works here because the question raised by Esc was answered with no and the
             // editor stayed open. Both decimals are printed, so the typed 0.9 reads back as 0.90.
             static_cast<TFxzkh*>(window)->BC->click();
             const db::Rows rows = desk.conn().query(QStringLiteral(
                 "SELECT JiaGe1 FROM STYLE WHERE KuanHao = 'K2' ORDER BY GongXuHao"));
             QStringList rates;
             for (int r = 0; r < rows.size(); ++r)
                 rates << rows.decimal(r, QStringLiteral("JiaGe1")).toString(2);
             QCOMPARE(rates.join(' '), QStringLiteral("0.90 0.50 0.20 1.00 0.80"));
         },
         {},
         {false}},
        {"size ratios",
         "TFxzkh",
         "XGKH",
         "",
         [](QWidget* window, test::WalkDesk& desk) -> QWidget* {
             // The stored ratios start at 1, so 1.1, 1.2 and 1.3 can be found later only if the
             // typing was saved.
             for (const char* size : {"S", "M", "L"})
                 desk.conn().exec(QStringLiteral("INSERT INTO ChiMaPrice (KuanHao, GongXu, "
                                                 "ChiMa, ChiMaBL) VALUES ('K1', 1, ?, 1)"),
                                  {QString::fromUtf8(size)});
             auto* editor = static_cast<TFxzkh*>(window);
             editor->loadStyle(QStringLiteral("K1"));
             editor->StringGrid1->setCurrentCell(0, stylecol::Rate1);
             auto* ratios = new TFcmfj(WindowContext::current(nullptr, QStringLiteral("XGKH")),
                                       *editor, {}, window);
             // The save check is handed the style editor, not this window, and finds it again by
             // this name.
             ratios->setObjectName(QStringLiteral("walked"));
             ratios->show();
             // A widget has the keyboard focus only while its window is active, and walk() insists
             // on that focus before it types.
             QApplication::setActiveWindow(ratios);
             return at(ratios->StringGrid1, 0, 2);
         },
         {"1.1", "1.2", "1.3", "⎋"},
         {{"0,2", "1.1"}, {"1,2", "1.2"}, {"2,2", "1.3"}, {"shown", "yes"}},
         {kUnsaved},
         [](QWidget* window, test::WalkDesk& desk) {
             window->findChild<TFcmfj*>(QStringLiteral("walked"))->QDClick();
             const db::Rows rows = desk.conn().query(QStringLiteral(
                 "SELECT ChiMa, ChiMaBL FROM ChiMaPrice WHERE KuanHao = 'K1' ORDER BY ChiMa"));
             QStringList ratios;
             for (int r = 0; r < rows.size(); ++r)
                 ratios << rows.text(r, QStringLiteral("ChiMa")) + '=' +
                               rows.decimal(r, QStringLiteral("ChiMaBL")).toString(1);
             // The grid was filled in the order S, M, L, while the query sorts the sizes by name,
             // so the last typed ratio comes first.
             QCOMPARE(ratios.join(' '), QStringLiteral("L=1.3 M=1.2 S=1.1"));
         },
         {},
         {false}},
        {"quantity capture",
         "TFslrf",
         "SLRF",
         "",
         [](QWidget* window, test::WalkDesk&) -> QWidget* {
             // The worker's number is typed first. After the quantity the cursor must be back in
             // GH, ready for the next entry.
             auto* w = static_cast<TFslrf*>(window);
             w->GH->setFocus();
             return w->GH;
         },
         {"E1", "", "1", "10"},  // worker, the order as proposed, process, quantity
         {{"XM", "张三"}, {"DDH", "D1"}, {"GXH", "1"}, {"focus", "GH"}},
         {},
         [](QWidget* window, test::WalkDesk& desk) {
             // Nothing is clicked here: the last Enter alone must have added the entry to the
             // window's list and to the table.
             QCOMPARE(static_cast<TFslrf*>(window)->captures().size(), 1);
             QCOMPARE(desk.conn()
                          .scalar(QStringLiteral("SELECT SUM(ShuLiang) FROM T1001 WHERE "
                                                 "GongHao = 'E1'"))
                          .toDouble(),
                      10.0);
         },
         [](test::WalkDesk& desk) { desk.cutOrder(); }},
        {"employee editor",
         "",
         "",
         "",
         employeeEditor,
         {"A01", "张三"},
         {{"Edit1", "A01"}, {"Edit2", "张三"}, {"focus", "ComboBox1"}}},
        {"employee editor, Esc asks, yes closes",
         "",
         "",
         "",
         employeeEditor,
         {"A01", "⎋"},
         {{"Edit1", "A01"}, {"shown", "no"}},
         {kUnsaved},
         {},
         {},
         {true}},
        {"unit editor",
         "TFdwxx",
         "",
         "",
         [](QWidget* window, test::WalkDesk&) -> QWidget* {
             // The editor is made over the opened list window and activated so that its first
             // field can take the focus. Returning that field makes DW0, DW1 and DW2 resolve in
             // the editor.
             auto* editor = new TFdwxxxz(WindowContext::current(nullptr, QStringLiteral("DWXX_XZ")),
                                         *static_cast<TFdwxx*>(window), window);
             editor->show();
             QApplication::setActiveWindow(editor);
             editor->DW[0]->setFocus();
             return editor->DW[0];
         },
         {"D001", "华美制衣"},
         {{"DW0", "D001"}, {"DW1", "华美制衣"}, {"focus", "DW2"}}},
        {"holidays",
         "TFjjpz",
         "",
         "",
         holidayDates,
         {"2026-10-01", "2026-10-02", "⌥D"},  // 确认(D)
         {{"0,1", "2026-10-01"}, {"1,1", "2026-10-02"}, {"shown", "no"}},
         {"Asterisk: 保存成功"}},
        {"holidays, Esc shuts the editor, then asks",
         "TFjjpz",
         "",
         "",
         holidayDates,
         {"2026-10-01", "⎋", "⎋"},
         {{"0,1", "2026-10-01"}, {"shown", "yes"}},
         {kUnsaved},
         {},
         {},
         {false}},
        {"wage grid",
         "TFzygzb",
         "",
         "",
         wageSheet,
         {"5", "6", "⎋", "⌥S"},  // 保存(S)
         {{QStringLiteral("0,%1").arg(wagecol::Add0), "5"},
          {QStringLiteral("1,%1").arg(wagecol::Add0), "6"},
          {"shown", "yes"}},
         {kUnsaved, QStringLiteral("Asterisk: 保存成功")},
         [](QWidget*, test::WalkDesk& desk) {
             // Esc is answered with no, then Alt+S saves: the 5 and 6 typed for the two workers
             // are stored in ADD3 and add up to 11.
             QCOMPARE(desk.conn()
                          .scalar(QStringLiteral(
                              "SELECT SUM(ADD3) FROM GongZi_MX WHERE FLCode = '一月'"))
                          .toDouble(),
                      11.0);
         },
         [](test::WalkDesk& desk) { desk.cutOrder(); },
         {false}},
        {"limits grid, Tab leaves it",
         "TFxzrfsl",
         "",
         "",
         [](QWidget* window, test::WalkDesk&) -> QWidget* {
             // No value is typed, only two Tabs, which must carry the cursor to ZFTM. A grid that
             // used Tab to step through its cells would still hold it.
             auto* grid = window->findChild<QWidget*>(QStringLiteral("StringGrid1"));
             grid->setFocus();
             return grid;
         },
         {"⇥", "⇥"},
         {{"focus", "ZFTM"}}},
        {"order browser, Down in the order list",
         "TFlldd",
         "",
         "",
         [](QWidget* window, test::WalkDesk&) -> QWidget* {
             // D1 is typed without Enter, so the arrows start from the field as the typing left
             // it. After two of them the cursor must be in ListBox2 and the form must show D2.
             auto* w = static_cast<TFlldd*>(window);
             w->Edit2->setFocus();
             typeKeys(QStringLiteral("D1"));
             return w->Edit2;
         },
         {"↓", "↓"},
         {{"DDH", "D2"}, {"focus", "ListBox2"}},
         {},
         {},
         [](test::WalkDesk& desk) {
             // Down needs an order below D1 to move to, so D2 is created as well, before the
             // window opens.
             desk.cutOrder();
             OrderFields f;
             f.number = QStringLiteral("D2");
             f.style = QStringLiteral("K1");
             OrderStore(desk.conn()).create(f, {}, LogAuthor{});
         }},
    };
}

}  // namespace

class KeyboardWalkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void walk_data() {
        QTest::addColumn<int>("index");
        test::addEngineColumn();
        // Only the position goes into the row, because the functions a walk holds are no test
        // data; walk() looks the rest up again.
        const QList<Walk> all = walks();
        for (int i = 0; i < all.size(); ++i)
            test::newEngineRows(QString::fromUtf8(all[i].name)) << i;
    }
    // Values typed with Enter land one cell apart in the window's direction, a refused value
    // leaves the cell as it was and the window going on, and the save stores what was typed.
    void walk() {
        QFETCH(int, index);
        QUILLON_TEMP_DB(tdb);
        test::WalkDesk desk(tdb);
        // Made after the desk so that it takes over from the desk's, and therefore destroyed
        // before it.
        PromptShots ui;  // in place of the desk's
        // A copy, not a reference: the list is a temporary that is gone at the end of this
        // statement.
        const Walk walk = walks().at(index);
        // Has to come before the window opens, so that the window finds this data when it first
        // reads the account set.
        if (walk.before)
            walk.before(desk);
        // An empty class name means no window is opened here; the row's own function then makes
        // one and gets null.
        QWidget* window = *walk.className
                              ? desk.open(QString::fromUtf8(walk.className),
                                          QString::fromUtf8(walk.mode), QString::fromUtf8(walk.bt2))
                              : nullptr;
        QVERIFY(window || !*walk.className);
        QWidget* start = walk.prepare(window, desk);
        // Without this check the keys would go to some other widget, or to none, and the walk
        // would fail in a misleading place.
        QVERIFY(start->hasFocus());
        // Prompts from opening and preparing do not count, and the answers are queued only now, so
        // that no question asked earlier can use one up.
        ui.shown.clear();
        for (bool answer : walk.answers)
            ui.promptAnswers.enqueue(answer);
        typeWithEnter(walk.typed);
        test::screenshot(*start->window(), QStringLiteral("walk"));
        QStringList reached, wanted;
        // Both lists are built in full before they are compared, so a failure shows a wrong value
        // together with the name of its place.
        for (const Landed& l : walk.landed) {
            reached << l.where + QLatin1Char('=') + landedText(start, l.where);
            wanted << l.where + QLatin1Char('=') + l.text;
        }
        QCOMPARE(reached, wanted);
        // Compared before the save check runs, so prompts raised by that check are not part of the
        // expectation; those of a save typed as an Alt key are.
        QCOMPARE(ui.shown.join('|'), walk.prompts.join('|'));
        // Gets the window opened at the start, which is null for a row without a class name and is
        // not the second window a row may have opened.
        if (walk.saved)
            walk.saved(window, desk);
    }
};

QUILLON_TEST(KeyboardWalkTest);
#include "tst_keyboardwalk.moc"
