/*
 * Checks the editing of report templates on two levels: first the document model alone, then the
 * designer window, its canvas and its dialogs. The tests mostly start from one shipped ticket
 * template, look up an object in it by name, edit it and compare the result with an untouched copy
 * of the opened model. Undo has to lead back to that copy, so model equality is what the undo
 * checks rest on. The template folder comes from the QUILLON_SOURCE_DIR environment variable,
 * which must be set before the tests run.
 */
#include <QtTest>

#include <QDir>
#include <QScrollArea>

#include "platform/report/designcanvas.h"
#include "platform/report/designdocument.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/templatefile.h"
#include "support/testregistry.h"

using namespace quillon::report;

namespace {

// With the variable unset the path becomes "/report" at the file system root, and loading the
// template fails there.
QString reportFolder() {
    return qEnvironmentVariable("QUILLON_SOURCE_DIR") + QStringLiteral("/report");
}

Template shippedTicket() {
    return loadTemplateFile(reportFolder() + QStringLiteral("/打印菲票.qrt"));
}

// Searches band by band, so with duplicate names the first object of the first band wins. No match
// gives a default ObjectRef; callers index the bands with the result, so the name has to exist in
// the template.
ObjectRef findObject(const Template& t, const QString& name) {
    for (int b = 0; b < t.bands.size(); ++b)
        for (int i = 0; i < t.bands[b].objects.size(); ++i)
            if (t.bands[b].objects[i].name == name)
                return {b, i};
    return {};
}

}  // namespace

// The design document without a widget: every edit is one command, and undo gives back the
// opened model exactly.
class DesignDocumentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The edit number picks the case in editUndone's switch; a null rectangle means there is no
    // object left to measure.
    void editUndone_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QRectF>("expected");  // rect of the edited object afterwards
        QTest::newRow("insert") << 0 << QRectF(2, 2, 30, 6);
        // The bar code starts at (1, 27) with 66 x 15 mm, so a move by (3, -3) ends at (4, 24).
        QTest::newRow("move") << 1 << QRectF(4, 24, 66, 15);
        // 94 mm of band less 66 mm of object leaves 28 as the largest x.
        QTest::newRow("move off the page") << 2 << QRectF(28, 27, 66, 15);
        QTest::newRow("resize past the opposite edge") << 3 << QRectF(1, 42, 66, 15);
        QTest::newRow("property") << 4 << QRectF(1, 27, 66, 15);
        QTest::newRow("band height") << 5 << QRectF(1, 27, 66, 15);
        QTest::newRow("delete") << 6 << QRectF();
        // A paste lands 2 mm right of and below the copied object: (1, 27) becomes (3, 29).
        QTest::newRow("paste") << 7 << QRectF(3, 29, 66, 15);
    }
    void editUndone() {
        QFETCH(int, edit);
        QFETCH(QRectF, expected);
        const Template opened = shippedTicket();
        DesignDocument doc(opened);
        const ObjectRef bar = findObject(opened, QStringLiteral("条形码"));
        QVERIFY(doc.object(bar));
        doc.select({bar});
        // Insert and paste create an object of their own, so they point this at the new one; the
        // other edits keep the bar code.
        ObjectRef edited = bar;
        switch (edit) {
            case 0: {
                ReportObject o;
                o.rect = {2, 2, 30, 6};
                edited = doc.insertObject(0, o);
                break;
            }
            case 1:
                QVERIFY(doc.moveSelection(3, -3));
                break;
            case 2:  // the band is one ticket column (94 mm): the object stops at its edge
                QVERIFY(doc.moveSelection(500, 0));
                break;
            case 3:  // the top edge dragged 15 mm below the bottom edge
                // The height of -15 is turned round: the edges at 57 and 42 become top 42 and
                // height 15.
                QVERIFY(doc.setRect(bar, QRectF(1, 57, 66, -15)));
                break;
            case 4: {
                ReportObject o = *doc.object(bar);
                o.symbology = QStringLiteral("Code39");
                o.showText = false;
                QVERIFY(doc.setObject(bar, o));
                QCOMPARE(doc.object(bar)->symbology, QStringLiteral("Code39"));
                break;
            }
            case 5:
                QVERIFY(doc.setBandHeight(0, 60));
                QCOMPARE(doc.tpl().bands[0].height, 60.0);
                // A negative height is not refused but stored as 0, so this still counts as a
                // change.
                QVERIFY(doc.setBandHeight(0, -5));
                QCOMPARE(doc.tpl().bands[0].height, 0.0);
                break;
            case 6:
                QVERIFY(doc.deleteSelection());
                QCOMPARE(doc.tpl().bands[0].objects.size(), opened.bands[0].objects.size() - 1);
                break;
            case 7:
                doc.copySelection();
                QVERIFY(doc.paste(0));
                // Paste leaves the new object selected, which is how its reference is found here.
                edited = doc.selection().first();
                QCOMPARE(doc.tpl().bands[0].objects.size(), opened.bands[0].objects.size() + 1);
                break;
        }
        QVERIFY(doc.isModified());
        if (!expected.isNull())
            QCOMPARE(doc.object(edited)->rect, expected);
        // Undoes to the bottom of the stack because the band height case makes two edits. Besides
        // the model, the modified flag has to return to its opened state.
        while (doc.undoStack().canUndo())
            doc.undoStack().undo();
        QVERIFY(doc.tpl() == opened);
        QVERIFY(!doc.isModified());
    }

    // Every shipped template, opened and saved unchanged, reads back as the same model.
    void shippedTemplatesRoundTrip() {
        const QStringList files =
            QDir(reportFolder()).entryList({QStringLiteral("*.qrt")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& f : files) {
            const Template t = loadTemplateFile(reportFolder() + QLatin1Char('/') + f);
            DesignDocument doc(t);
            // Compares models and not bytes, so a shipped file may be formatted differently from
            // what the writer produces.
            QVERIFY2(readTemplate(writeTemplate(doc.tpl())) == t, qPrintable(f));
        }
    }

    void pageProblems_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("marginLeft");
        QTest::addColumn<int>("fixedRows");
        QTest::addColumn<bool>("refused");
        QTest::newRow("fine") << 210.0 << 10.0 << 8 << false;
        QTest::newRow("zero size") << 0.0 << 0.0 << 0 << true;
        // A left margin of 205 leaves 5 mm of the 210 mm width before the right margin is taken
        // off.
        QTest::newRow("margins wider than the page") << 210.0 << 205.0 << 0 << true;
        QTest::newRow("rows above 999") << 210.0 << 10.0 << 1000 << true;
    }
    void pageProblems() {
        QFETCH(double, width);
        QFETCH(double, marginLeft);
        QFETCH(int, fixedRows);
        QFETCH(bool, refused);
        PageSetup p;
        p.width = width;
        p.marginLeft = marginLeft;
        p.values.fixedRows = fixedRows;
        DesignDocument doc;
        QCOMPARE(bool(DesignDocument::pageProblem(p)), refused);
        // setPage answers false for a refused page and also for one equal to the current page, so
        // an unchanged page counts as no edit.
        QCOMPARE(doc.setPage(p), !refused && !(p == doc.tpl().page));
    }
};

// The designer's widgets over a document.
class DesignerWidgetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dragMovesByMillimetres_data() {
        QTest::addColumn<int>("zoom");
        QTest::newRow("100 %") << 100;
        QTest::newRow("200 %") << 200;
    }
    void dragMovesByMillimetres() {
        QFETCH(int, zoom);
        const Template opened = shippedTicket();
        ReportDesigner designer(opened, {});
        designer.setZoomPercent(zoom);
        designer.show();
        // The canvas needs its final geometry before millimetres are turned into widget positions.
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        DesignCanvas* canvas = designer.canvas();
        const ObjectRef bar = findObject(opened, QStringLiteral("条形码"));
        const QRectF before = opened.bands[bar.band].objects[bar.index].rect;
        const QPoint from = canvas->toWidget(bar.band, before.center()).toPoint();
        // 10 mm right and 2 mm up, whatever the zoom.
        const QPoint to = from + QPointF(10 * canvas->scale(), -2 * canvas->scale()).toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        // The drag arrives in two moves, yet the single Ctrl+Z below has to take back the whole of
        // it.
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        // The pointer stops on whole pixels, but the object must have moved by exactly 10 and -2
        // mm at either zoom.
        QCOMPARE(designer.document().object(bar)->rect, before.translated(10, -2));
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(designer.document().tpl() == opened);
    }

    // A caller's button in the text editor sets the text; OK gives it to the object.
    void editorButtonSetsText() {
        const Template opened = shippedTicket();
        DesignerHooks hooks;
        hooks.editorButtons = {{QStringLiteral("ZiDuan"), QStringLiteral("字段"), [](QWidget*) {
                                    return std::optional<QString>(QStringLiteral("[扎号]"));
                                }}};
        ReportDesigner designer(opened, hooks);
        const ObjectRef text = findObject(opened, QStringLiteral("扎号"));
        // editText does not return until its dialog closes, so the clicks are queued beforehand
        // and run inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* editor = designer.findChild<TextEditorDialog*>();
            QVERIFY(editor);
            // The first field of the hook entry serves as the button's object name.
            editor->findChild<QPushButton*>(QStringLiteral("ZiDuan"))->click();
            QCOMPARE(editor->text(), QStringLiteral("[扎号]"));
            editor->accept();
        });
        designer.editText(text);
        QCOMPARE(designer.document().object(text)->text, QStringLiteral("[扎号]"));
    }

    // Page options: a row count above 999 becomes 999 with the message; text is refused and the
    // dialog stays open with the page untouched.
    void pageOptionsRefuse() {
        QStringList said;
        PageOptionsDialog dialog(shippedTicket().page, [&](const QString& m) { said << m; });
        // The limit acts while typing: 4500 is cut to 999 at once, before OK is pressed.
        QTest::keyClicks(dialog.SJHG, QStringLiteral("00"));  // "4500"
        QCOMPARE(dialog.SJHG->text(), QStringLiteral("999"));
        QCOMPARE(said, QStringList{QStringLiteral("[数据行高]最大只能999")});
        dialog.GDHS->setText(QStringLiteral("-3"));
        dialog.MarginLeft->setValue(20);
        dialog.accept();
        // 0 is also the result of a dialog that was never closed, so the refused accept has left
        // it untouched.
        QCOMPARE(dialog.result(), 0);
        // The margin typed as 20 is not taken over while another field is wrong; page() still
        // gives the 8 mm it was opened with.
        QCOMPARE(dialog.page().marginLeft, 8.0);
        QCOMPARE(said.size(), 2);
        dialog.GDHS->setText(QStringLiteral("12"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The values are fixed print, fixed rows and data row height, the last still 999 from the
        // typing above.
        QCOMPARE(dialog.page().values, (PageValues{true, 12, 999}));
        QCOMPARE(dialog.page().marginLeft, 20.0);
    }
};

QUILLON_TEST(DesignDocumentTest);
QUILLON_TEST(DesignerWidgetTest);
#include "tst_designer.moc"
