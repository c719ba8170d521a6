/*
 * Calls the helpers of the kit namespace on real widgets and reads the outcome back through the
 * plain Qt interface. Each test builds its own widgets and passes nothing on to the next. A test
 * with a _data partner runs once for each of its rows, which hold the input and the expected
 * result. ScriptedUi stands in for the user where a helper asks a question.
 */
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>

#include "shell/controls.h"
#include "shell/formkit.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

class FormKitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A numbered grid writes the row numbers itself and the texts after them; a plain one
    // starts at column 0. Rows are added as they are written.
    void gridRows() {
        QWidget w;
        QTableWidget* numbered =
            kit::grid(&w, "Grid1",
                      {.headers = {QString(), QStringLiteral("部门"), QStringLiteral("编号")},
                       .stretchColumn = 1,
                       .hiddenColumns = {2}});
        QCOMPARE(numbered->objectName(), QStringLiteral("Grid1"));
        QCOMPARE(numbered->columnCount(), 3);
        QVERIFY(numbered->isColumnHidden(2));
        QCOMPARE(numbered->horizontalHeaderItem(1)->text(), QStringLiteral("部门"));
        // Row 1 is written although row 0 never was, so the grid must reach two rows. The two
        // texts go to columns 1 and 2, and column 0 gets the row index plus one, "2".
        kit::setRow(numbered, 1, {QStringLiteral("裁床"), QStringLiteral("7")});
        QCOMPARE(numbered->rowCount(), 2);
        QCOMPARE(numbered->item(1, 0)->text(), QStringLiteral("2"));
        QCOMPARE(numbered->item(1, 0)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(numbered->item(1, 1)->text(), QStringLiteral("裁床"));
        QCOMPARE(numbered->item(1, 2)->text(), QStringLiteral("7"));
        // Picked whole and read only: a double click opens, it does not edit.
        QCOMPARE(numbered->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(numbered->editTriggers(), QAbstractItemView::NoEditTriggers);

        // No headers are given here, so the column count has to come from .columns.
        QTableWidget* plain = kit::grid(&w, "Grid2", {.columns = 2, .numbered = false});
        kit::setRow(plain, 0, {QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(plain->item(0, 0)->text(), QStringLiteral("a"));
        QCOMPARE(plain->item(0, 1)->text(), QStringLiteral("b"));
    }

    // Captions in column 0, the last field spanning to the last column, notes across.
    void formGrid() {
        QWidget w;
        auto* layout = new QGridLayout(&w);
        auto* path = new QLineEdit;
        auto* choose = new QLineEdit;
        auto* name = new QLineEdit;
        // Three columns mean one for captions and two for fields. Each call takes the next row:
        // the note gets row 0, the single field row 1 and the pair row 2.
        kit::FormGrid(layout, 3)
            .note(QStringLiteral("说明"))
            .row(QStringLiteral("数据源名"), {name})
            .row(QStringLiteral("主文件路径"), {path, choose});
        const auto place = [layout](QWidget* field) {
            int row, column, rowSpan, columnSpan;
            layout->getItemPosition(layout->indexOf(field), &row, &column, &rowSpan, &columnSpan);
            return QList<int>{row, column, columnSpan};
        };
        // The only field of row 1 starts in column 1 and takes both columns left, a span of 2. In
        // row 2 the first field keeps to one column, as another follows it.
        QCOMPARE(place(name), (QList<int>{1, 1, 2}));
        QCOMPARE(place(path), (QList<int>{2, 1, 1}));
        QCOMPARE(place(choose), (QList<int>{2, 2, 1}));
        // itemAtPosition() finds an item in each cell it spans, so meeting the note in column 2
        // shows that it reaches the last column.
        QCOMPARE(qobject_cast<QLabel*>(layout->itemAtPosition(0, 2)->widget())->text(),
                 QStringLiteral("说明"));
        QCOMPARE(qobject_cast<QLabel*>(layout->itemAtPosition(2, 0)->widget())->text(),
                 QStringLiteral("主文件路径"));
    }

    void keyActions_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<QString>("ran");
        QTest::newRow("ctrl") << int(Qt::Key_E) << Qt::KeyboardModifiers(Qt::ControlModifier)
                              << "export";
        // A further modifier does not spoil the match: the action asks for Ctrl, and Ctrl with
        // Shift contains it.
        QTest::newRow("ctrl with shift")
            << int(Qt::Key_E) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
            << "export";
        QTest::newRow("without ctrl") << int(Qt::Key_E) << Qt::KeyboardModifiers() << "";
        QTest::newRow("plain key, any modifier")
            << int(Qt::Key_PageDown) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "next";
        QTest::newRow("other key")
            << int(Qt::Key_X) << Qt::KeyboardModifiers(Qt::ControlModifier) << "";
    }
    void keyActions() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, held);
        QFETCH(QString, ran);
        QString got;
        const QList<kit::KeyAction> actions{
            {Qt::Key_E, Qt::ControlModifier, [&] { got = QStringLiteral("export"); }},
            {Qt::Key_PageDown, Qt::NoModifier, [&] { got = QStringLiteral("next"); }},
        };
        QKeyEvent press(QEvent::KeyPress, key, held);
        // The return value and the effect are checked apart, so an action that runs while false is
        // returned fails too.
        QCOMPARE(kit::runKeyAction(actions, &press), !ran.isEmpty());
        QCOMPARE(got, ran);
    }

    // Both button classes run their slot; a QPushButton leaves Enter to the window.
    void buttons() {
        QDialog d;
        int saved = 0;
        QPushButton* qd = kit::button(&d, "QD", QStringLiteral("确认(D)"), &d, [&] { ++saved; });
        TXPButton* tc =
            kit::button<TXPButton>(&d, "TC", QStringLiteral("退出(Q)"), &d, &QDialog::reject);
        QCOMPARE(qd->objectName(), QStringLiteral("QD"));
        QCOMPARE(qd->text(), QStringLiteral("确认(D)"));
        QCOMPARE(tc->caption(), QStringLiteral("退出(Q)"));
        // Qt turns autoDefault on for a QPushButton inside a QDialog, so the helper has to switch
        // it off.
        QVERIFY(!qd->autoDefault());
        qd->click();
        QCOMPARE(saved, 1);
        // The dialog must be visible before the click, or the check that it closed would pass
        // without any click.
        d.show();
        tc->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // The prompts go through the Ui they are given.
    void restoreSplitter_data() {
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QList<int>>("sizes");
        // Three panes of 600 in all, designed 100 / 400 / 100; the right one needs 80.
        QTest::newRow("all panes stored") << QList<int>{150, 300, 150} << QList<int>{150, 300, 150};
        // The two stored sizes make 500, so the last pane gets the remaining 100 of 600.
        QTest::newRow("all but the last") << QList<int>{120, 380} << QList<int>{120, 380, 100};
        // Lifting the 0 to the minimum would give 100 / 420 / 80. The expected 400 shows that the
        // whole stored list is dropped instead.
        QTest::newRow("a pane squeezed") << QList<int>{100, 500, 0} << QList<int>{100, 400, 100};
        QTest::newRow("too few: the design") << QList<int>{150} << QList<int>{100, 400, 100};
        // 150 + 440 leaves 10 for a pane that needs 80, so the middle one gives up 70: 440 - 70 =
        // 370.
        QTest::newRow("the last left too little")
            << QList<int>{150, 440} << QList<int>{150, 370, 80};
        QTest::newRow("nothing stored") << QList<int>{0, 0} << QList<int>{100, 400, 100};
    }
    // A stored layout never hides a pane, and one of another shape gives way to the design.
    void restoreSplitter() {
        QFETCH(QList<int>, stored);
        QSplitter splitter;
        for (int minimum : {0, 0, 80}) {
            auto* pane = new QWidget;
            pane->setMinimumWidth(minimum);
            splitter.addWidget(pane);
        }
        // Handles would take pixels from the 600, and the pane sizes would no longer add up to the
        // expected numbers.
        splitter.setHandleWidth(0);
        splitter.resize(600, 100);
        splitter.show();
        // restoreSplitter() is not told the design sizes, so the splitter must already hold them
        // when it is called.
        splitter.setSizes({100, 400, 100});
        QCOMPARE(splitter.sizes(), (QList<int>{100, 400, 100}));
        kit::restoreSplitter(&splitter, stored);
        QTEST(splitter.sizes(), "sizes");
    }

    void prompts() {
        test::ScriptedUi scripted;
        // One answer is queued. prompt() does not use it up, the first confirm() returns it, and
        // the second gets true with none left.
        scripted.promptAnswers << false;
        kit::prompt(QStringLiteral("保存成功"), scripted);
        QVERIFY(!kit::confirm(QStringLiteral("删除吗？"), scripted));
        // Without a Ui argument the question still reaches the scripted one, as the list below
        // shows.
        QVERIFY(kit::confirm(QStringLiteral("再删除吗？")));
        QCOMPARE(scripted.shown, (QStringList{QStringLiteral("Asterisk: 保存成功"),
                                              QStringLiteral("Question: 删除吗？"),
                                              QStringLiteral("Question: 再删除吗？")}));
    }
};
QUILLON_TEST(FormKitTest);

#include "tst_formkit.moc"
