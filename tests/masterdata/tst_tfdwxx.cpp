/*
 * Drives the unit list, its editor and its print window through their own buttons and keys against
 * a temporary database, and checks the grid, the tree, the messages and the stored rows. The
 * editor and the print window hold up the click or key press that opens them, so the code that
 * works in them is queued on a zero timer beforehand and runs while they are open. Each test slot
 * has a _data partner, from which Qt Test repeats it for each row. The steps inside a test build
 * on one another: codes such as 00002 depend on the order in which units were added.
 */
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "masterdata/masterdata.h"
#include "masterdata/tfdwxx.h"
#include "masterdata/tfdwxxxz.h"
#include "masterdatafixture.h"
#include "partnerunitsfixture.h"
#include "platform/core/apppaths.h"
#include "platform/report/painter.h"
#include "printing/tfprint.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/windowregistry.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"
#include "unitdesk.h"

using namespace quillon;

namespace {

using Desk = test::UnitDesk;

// Clicks a button of the list; the editor it opens gets DW1 (and DW0) typed and 确定 clicked
// `times` times, then is closed when still open.
void throughEditor(TFdwxx& w, TXPButton* button, const QStringList& names, bool keep = false,
                   const QString& shot = {}) {
    // Queued before the click, because the click returns only after the editor has closed. The
    // names and flags are captured by value.
    QTimer::singleShot(0, &w, [&w, names, keep, shot] {
        auto* e = w.findChild<TFdwxxxz*>();
        if (!e || !e->isVisible())
            return;
        // Only ever switches the box on: with keep false, a box that is already checked stays
        // checked.
        e->BHDZC->setChecked(keep || e->BHDZC->isChecked());
        for (const QString& name : names) {
            e->DW[1]->setText(name);
            if (!shot.isEmpty())
                test::screenshot(*e, shot);
            e->QD->click();
            if (!e->isVisible())
                return;
        }
        // Reached when the editor is still open after the last name, whether that name was saved
        // or refused; without this click the button's click below would not return.
        e->TC->click();
    });
    button->click();
    // If the button opened no editor, the timer is still pending. It fires here, finds nothing and
    // returns, instead of acting on an editor opened by a later call.
    QCoreApplication::processEvents();
}

// A cell without an item counts as an empty string, so the result has one entry for each grid row,
// and a single empty row gives a list of one empty string.
QStringList column(QTableWidget* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

}  // namespace

class TFdwxxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newUserPath_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Add three units (one kept for the next), classify one and add two members, reorder, search
    // by capital initials and come back, delete a category's only member.
    void newUserPath() {
        QUILLON_TEMP_DB(tdb);
        // The order of declaration matters: destruction runs backwards, so the window goes before
        // the desk whose context it was given, and the desk before the temporary database.
        Desk desk(tdb);
        TFdwxx w(desk.context);
        w.show();
        QCOMPARE(column(w.StringGrid1, 0), QStringList{""});  // an empty group: one empty row
        throughEditor(w, w.ZJ, {"东方制衣厂", "南方绣花厂"});
        throughEditor(w, w.ZJ, {"西城印花厂", "西城印花厂"}, true);  // kept: the second refused
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 【单位名称】不能相同"));
        QCOMPARE(column(w.StringGrid1, 2), QStringList({"东方制衣厂", "南方绣花厂", "西城印花厂"}));
        // The code takes the first pinyin letter of each character: 东方制衣厂 gives d, f, z, y, c.
        QCOMPARE(column(w.StringGrid1, 11), QStringList({"dfzyc", "nfxhc", "xcyhc"}));

        QVERIFY(w.selectCode("00002"));
        throughEditor(w, w.FL, {"绣花一组"});
        QCOMPARE(w.currentGroup(), QString("00002"));
        // The list now stands in group 00002, so the same add button puts the unit there. Its code
        // is the group's code plus its own number: 00002 and 00002 give 0000200002.
        throughEditor(w, w.ZJ, {"绣花二组"}, false, "tfdwxxxz-editor");
        QCOMPARE(column(w.StringGrid1, 2), QStringList({"绣花一组", "绣花二组"}));
        QCOMPARE(w.FLLJ->text(), QStringLiteral("全部单位\\南方绣花厂\\绣花一组"));
        QCOMPARE(w.TreeView1->topLevelItem(0)->child(0)->text(0), QStringLiteral("南方绣花厂"));
        w.TCClick();  // up, with the category just left selected
        QCOMPARE(w.currentUnitCode(), QString("00002"));
        // The arrow marks a unit that has members. It is gone from 行号 further down, once both
        // members of 00002 are deleted.
        QCOMPARE(column(w.StringGrid1, 0), QStringList({"1", "2->", "3"}));
        for (int r = 0; r < w.StringGrid1->rowCount(); ++r)  // 行号 alone numbers the rows
            QCOMPARE(w.StringGrid1->model()->headerData(r, Qt::Vertical).toString(), QString());
        test::screenshot(w, "tfdwxx-list");

        // Takes the third row to the front: 东方, 南方, 西城 becomes 西城, 东方, 南方. The codes stay with
        // their units, so 00002 is now in the last row.
        w.moveRow(2, 0);
        w.BCPX->click();
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 保存排序成功"));
        QCOMPARE(column(w.StringGrid1, 2), QStringList({"西城印花厂", "东方制衣厂", "南方绣花厂"}));

        w.CX_CBox->setCurrentIndex(2);
        // The stored code is lower case, xhez, so a match shows that case is ignored. The list is
        // at the top group here, yet the unit found belongs to 00002: the search reaches into
        // subgroups.
        w.CX_Edit->setText("XHEZ");
        w.CX->click();
        QCOMPARE(column(w.StringGrid1, 2), QStringList({"绣花二组"}));
        QVERIFY(!w.ZJ->isEnabled());
        // Leaves the search result for the group of the unit found, not for the top group where
        // the search began.
        w.FK->click();
        QCOMPARE(w.currentGroup(), QString("00002"));
        QCOMPARE(w.currentUnitCode(), QString("0000200002"));

        w.SC->click();  // confirmed by the scripted answer
        QVERIFY(w.selectCode("0000200001"));
        // This was the last member, so the list cannot stay in 00002: it goes up to 00000 with the
        // former category as the current unit.
        w.SC->click();
        QCOMPARE(w.currentGroup(), QString("00000"));
        QCOMPARE(w.currentUnitCode(), QString("00002"));
        QCOMPARE(column(w.StringGrid1, 0), QStringList({"1", "2", "3"}));
        // The tree holds categories only: three units remain in the list, but none has members.
        QCOMPARE(w.TreeView1->topLevelItem(0)->childCount(), 0);
        w.close();

        // Reopened: in the group of the unit current at closing, with that unit current.
        TFdwxx again(desk.context);
        again.show();
        // 00002 is in the third row after the reordering, so a window that merely started on its
        // first row would give 00003 here.
        QCOMPARE(again.currentUnitCode(), QString("00002"));
    }

    void hoverAndKeys_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The button under the mouse is coloured, the others not, and leaving resets them; the
    // editor saves with Ctrl+S (staying open for the next unit) and closes with Ctrl+Q.
    void hoverAndKeys() {
        QUILLON_TEMP_DB(tdb);
        Desk desk(tdb);
        TFdwxx w(desk.context);
        w.show();
        const QColor hot = colorFromBgr(kHotButtonColor);
        // The events are sent straight to the button and handled before sendEvent returns, so the
        // colour can be read at once and the real mouse position plays no part.
        const auto hover = [](QWidget* b) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(b, &enter);
        };
        const auto leave = [](QWidget* b) {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(b, &e);
        };
        hover(w.BCPX);
        QCOMPARE(w.BCPX->color(), hot);
        QVERIFY(w.ZJ->color() != hot && w.CX->color() != hot);
        // No leave event is sent to BCPX first: entering another button must be enough to reset
        // it.
        hover(w.ZJ);
        QCOMPARE(w.ZJ->color(), hot);
        QVERIFY(w.BCPX->color() != hot);
        leave(w.ZJ);
        QVERIFY(w.ZJ->color() != hot);

        bool hotQD = false;
        bool stayed = false;
        QTimer::singleShot(0, &w, [&] {
            auto* e = w.findChild<TFdwxxxz*>();
            QVERIFY(e);
            hover(e->QD);
            hotQD = e->QD->color() == hot && e->TC->color() != hot;
            QApplication::setActiveWindow(e);
            QVERIFY(QTest::qWaitForWindowActive(e));
            e->DW[1]->setText("东方制衣厂");
            QTest::keyClick(e, Qt::Key_S, Qt::ControlModifier);
            // Read before Ctrl+Q closes the editor. The emptied name box shows that the save went
            // through and the editor is ready for another unit.
            stayed = e->isVisible() && e->DW[1]->text().isEmpty();
            QTest::keyClick(e, Qt::Key_Q, Qt::ControlModifier);
            // Ends an editor that Ctrl+Q left open, so that the click on ZJ below can return.
            if (e->isVisible())
                e->reject();
        });
        w.ZJ->click();
        QVERIFY(hotQD);
        QVERIFY(stayed);
        QCOMPARE(test::unitRows(desk.conn()), QStringList{"00001 00000 0 1 东方制衣厂"});
    }

    void print_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Ctrl+P prints the list as shown through the built-in template: the shown columns under
    // their captions, in list order; a hidden column is left out.
    void print() {
        QUILLON_TEMP_DB(tdb);
        Desk desk(tdb);
        paths::setProgramDir(tdb.dir());
        QDir().mkpath(paths::reportDir());
        for (const QString& name : {QStringLiteral("打印菲票"), QStringLiteral("单位信息")})
            QVERIFY(QFile::copy(test::sourceDir() + "/report/" + name + ".qrt",
                                builtInTemplateFile(paths::reportDir(), name)));
        WindowRegistry registry;
        masterdata::registerWindows(registry);
        // The fifth argument sets the place in the list: 00002 has 1 and 00001 has 2, so 南方绣花厂 is
        // printed first although its code is higher.
        test::addUnit(desk.conn(), "00001", "00000", 0, 2, "A01", "东方制衣厂", "dfzyc");
        test::addUnit(desk.conn(), "00002", "00000", 1, 1, "A02", "南方绣花厂", "nfxhc");
        test::addUnit(desk.conn(), "0000200001", "00002", 0, 1, "B01", "绣花一组", "xhyz");
        const QString pdf = tdb.dir() + "/units.pdf";
        // Takes the place of the printer dialog: output goes to a PDF file, and true lets the
        // printing go on.
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        TFdwxx w(desk.context);
        w.show();
        w.formLayout().hideColumn(1);  // 单位编号
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QString mode;
        QTimer::singleShot(0, &w, [&] {
            auto* d = w.findChild<TFPrint*>();
            QVERIFY(d);
            mode = state().BillMode;
            QCOMPARE(d->ComboBox1->currentText(), QStringLiteral("单位信息"));
            d->KSDYClick();
            d->reject();
        });
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        // The chooser refers to the local pdf path and would outlive it, so it is cleared before
        // the test ends, as is the program directory.
        report::setPrinterChooser({});
        paths::setProgramDir({});
        QCOMPARE(mode, QString("DWXX"));
        QVERIFY2(QFile::exists(pdf), qPrintable(desk.ui.shown.join('\n')));
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        // Needs the pdftotext program on the search path; if it cannot be started, the wait
        // returns false and the test fails here.
        QVERIFY(text.waitForFinished());
        QStringList lines;  // without the blank lines and the page break
        // The -layout option pads columns with spaces. Collapsing them makes the comparison
        // independent of column widths, and the empty columns 单位2 to 单位9 vanish from the unit
        // rows.
        for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split('\n'))
            if (!line.simplified().isEmpty())
                lines << line.simplified();
        QCOMPARE(lines.value(0), QStringLiteral("单位信息"));
        QCOMPARE(lines.value(1), QStringLiteral("分类路径：全部单位\\南方绣花厂"));
        QVERIFY2(lines.value(2).startsWith(QStringLiteral("行号 单位名称 单位2")),
                 qPrintable(lines.value(2)));
        QVERIFY(lines.value(2).endsWith(QStringLiteral("单位9 拼音码")));
        QCOMPARE(lines.value(3), QStringLiteral("1-> 南方绣花厂 nfxhc"));
        QCOMPARE(lines.value(4), QStringLiteral("2 东方制衣厂 dfzyc"));
        QCOMPARE(lines.value(5), QStringLiteral("第1页 共1页"));
        // Title, path, captions, two units and the page line make six. 绣花一组 is not among them,
        // because it belongs to 00002 and the list shows the top group.
        QCOMPARE(lines.size(), 6);
    }
};

QUILLON_TEST(TFdwxxTest);
#include "tst_tfdwxx.moc"
