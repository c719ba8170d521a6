/*
 * Works the style editor window and the dialogs it opens against temporary databases, checking
 * both what the window shows and what StyleStore reads back. Tests log in with chosen rights,
 * build the window in mode XZKH, XGKH or LLKH, type into its grid and click its buttons. Modal
 * dialogs are handled by a zero timer queued just before the click that opens them. Messages,
 * questions and input prompts go through the fixture's ui, and commands sent to the main window
 * through its host. The application state is shared by the tests, so each one logs in anew before
 * it builds a window.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "masterdata/sizeratios.h"
#include "masterdata/stylepictures.h"
#include "masterdata/stylestore.h"
#include "masterdata/tfcmfj.h"
#include "masterdata/tffjgx.h"
#include "masterdata/tfgongxuming.h"
#include "masterdata/tfkhfk.h"
#include "masterdata/tfxzkh.h"
#include "masterdatafixture.h"
#include "platform/core/apppaths.h"
#include "platform/report/templatefile.h"
#include "platform/xlsx/workbookreader.h"
#include "platform/xlsx/workbookwriter.h"
#include "printing/printdispatch.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/flags.h"
#include "support/accountsetfixture.h"
#include "support/dbfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Saves a picture of the window when QUILLON_SCREENSHOT_DIR names a folder.
void screenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Sets up the working date, the account set name and the rights. The program folder is pointed at
// the temporary database's own folder, so files the window stores there go away with it; cleanup()
// takes the setting back.
void logIn(test::TempDatabase& tdb, bool viewRates = true, bool editRates = true) {
    AppState& s = state();
    s.setWorkingDate(QStringLiteral("2024-05-10"));
    s.CurrentDBName = QStringLiteral("测试");
    // All rights are granted first and single ones are then withdrawn by index, counted from zero:
    // 12 is seeing rates, 13 is editing them.
    QString rights(350, QLatin1Char('1'));
    if (!viewRates)
        rights[12] = QLatin1Char('0');
    if (!editRates)
        rights[13] = QLatin1Char('0');
    s.UserPermission = rights;
    paths::setProgramDir(tdb.dir());
}

// Setting the item's text raises the table's change signal without opening a cell editor, so the
// window reacts as it does to typing. The cell must already have an item, since item() returns
// null for one that has none.
void typeCell(QTableWidget* grid, int row, int column, const QString& text) {
    grid->item(row, column)->setText(text);
}

// A100 with two processes and the orders D1 and D2 (D2 with two lays), loaded in XGKH.
void twoOrders(test::AccountSetFixture& fx) {
    StyleStore store(fx.conn());
    StyleDraft d;
    d.name = QStringLiteral("A100");
    ProcessRow a, b;
    a.no = QStringLiteral("1");
    a.name = QStringLiteral("合缝");
    a.rates = {QStringLiteral("0.5"), {}, {}};
    b.no = QStringLiteral("2");
    b.name = QStringLiteral("锁边");
    b.rates = {QStringLiteral("0.25"), {}, {}};
    d.grid.setRows({a, b});
    const SaveContext ctx{QDate(2024, 5, 1), LogAuthor{}, QStringLiteral("新增款号"),
                          QStringLiteral("XZKH"), QStringLiteral("[件]")};
    QVERIFY(store.saveNew(d, ctx).done());
    test::addOrder(fx.conn(), QStringLiteral("D1"), QStringLiteral("A100"));
    test::addOrder(fx.conn(), QStringLiteral("D2"), QStringLiteral("A100"));
    // The lays are added as 2 and then 1, so that the "1,2" expected in the split dialog shows
    // they are sorted and not listed in the order of entry.
    test::addLay(fx.conn(), QStringLiteral("D2"), 2, QString());
    test::addLay(fx.conn(), QStringLiteral("D2"), 1, QString());
}

// Gives each order as "order|style", sorted by order number, so one list comparison shows which
// orders a save has moved.
QStringList orderStyles(db::Connection& c) {
    const db::Rows rows =
        c.query(QStringLiteral("SELECT DingDanHao, KuanHao FROM DINGDAN ORDER BY DingDanHao"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, QStringLiteral("DingDanHao")) + QLatin1Char('|') +
                   rows.text(r, QStringLiteral("KuanHao"));
    return out;
}

}  // namespace

// Apart from picturesOfTheirOwn, which loops over the engines itself, each test has a _data method
// that supplies the engine rows, and QUILLON_TEMP_DB gives every run a database of its own.
class TFxzkhTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every test row, failed ones included, so that no later test is left
    // with the folder of a temporary database that is already gone.
    void cleanup() { paths::setProgramDir({}); }

    // A new style typed in: rows inserted through 输入工序数, a receiving mark, a picture;
    // the save stores all of it and closes the window.
    void newStyle_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void newStyle() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(tdb);
        TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XZKH")));
        w.show();
        w.KH->setText(QStringLiteral("A100"));
        w.GXS->setText(QStringLiteral("6"));
        w.CRGX->click();
        QCOMPARE(w.StringGrid1->rowCount(), 7);  // six processes and the total line
        const char* names[] = {"合缝", "锁边", "上领", "上袖", "钉扣", "包装"};
        for (int r = 0; r < 6; ++r) {
            typeCell(w.StringGrid1, r, stylecol::Name, QString::fromUtf8(names[r]));
            // The rates run from 0.123450 to 0.123455 and differ only in the sixth decimal, so any
            // rounding on the way to the total or to the database would show.
            typeCell(w.StringGrid1, r, stylecol::Rate1, QStringLiteral("0.12345%1").arg(r));
        }
        typeCell(w.StringGrid1, 5, stylecol::Quota, QStringLiteral("1"));
        typeCell(w.StringGrid1, 4, stylecol::PrintType, QStringLiteral("不打印工序"));
        // This changes the grid model behind the table, not the table itself, hence the refresh
        // after it. The index counts from zero, so row 5 comes back from the store as process 6.
        w.grid().toggleReceiving(5);
        w.refreshGrid();
        QCOMPARE(w.StringGrid1->item(6, 0)->text(), QStringLiteral("合计"));
        // Six times 0.12345 is 0.7407, and the last digits 0 to 5 add 0.000015, which gives
        // 0.740715.
        QCOMPARE(w.StringGrid1->item(6, stylecol::Rate1)->text(), QStringLiteral("0.740715"));
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(QColor(70, 110, 200));
        const QString picture = tdb.dir() + QStringLiteral("/a100.JPG");
        QVERIFY(image.save(picture, "JPG"));
        w.pickPicture(picture);
        screenshot(w, QStringLiteral("xzkh-new"));
        w.BC->click();
        // A plain save of a new style is silent, so any message here is a refusal; its text is
        // printed with the failure. Saving a changed style in XGKH does report success.
        QVERIFY2(fx.ui.shown.isEmpty(), qPrintable(fx.ui.shown.join(QLatin1Char('|'))));
        QVERIFY(!w.isVisible());
        const LoadedStyle s = *StyleStore(fx.conn()).load(QStringLiteral("A100"));
        QCOMPARE(s.rows.size(), 6);
        QCOMPARE(s.rows[5].name, QStringLiteral("包装"));
        QCOMPARE(s.rows[5].rates[0], QStringLiteral("0.123455"));
        QCOMPARE(s.header.shGongXu, 6);
        // The stored file is named after the style's code and not after the picked file, and the
        // extension is lower case although the source ends in ".JPG".
        QCOMPARE(s.pictureFile, QStringLiteral("%1.jpg").arg(s.header.code));
        QVERIFY(QFile::exists(StylePictures::folderFor(fx.conn()) + '/' + s.pictureFile));
    }

    // Account sets of one name on the two engines, in one data home, each keep and show the
    // picture of their own style.
    void picturesOfTheirOwn() {
        // The folder is declared outside the loop so that the first engine's picture is still
        // there when the second engine saves its own, and for the final check after both databases
        // are gone.
        QTemporaryDir home;
        // The list is indexed by engine, so it needs at least as many colours as there are
        // engines.
        const QList<QColor> colours{QColor(200, 30, 30), QColor(30, 30, 200)};
        QStringList stored;
        const QStringList engines = test::engines();
        for (int i = 0; i < engines.size(); ++i) {
            test::TempDatabase tdb(engines[i]);
            test::AccountSetFixture fx(tdb);
            logIn(tdb);  // both are named 测试
            // This has to follow logIn, which has just set the program folder to the database's
            // own; here both account sets must share one.
            paths::setProgramDir(home.path());
            QImage image(120, 90, QImage::Format_RGB32);
            image.fill(colours[i]);
            // PNG keeps colours exactly, which lets the checks below compare single pixels for
            // equality.
            const QString picture = tdb.dir() + QStringLiteral("/own.png");
            QVERIFY(image.save(picture));
            {
                TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XZKH")));
                w.show();
                w.KH->setText(QStringLiteral("A100"));
                w.GXS->setText(QStringLiteral("1"));
                w.CRGX->click();
                typeCell(w.StringGrid1, 0, stylecol::Name, QStringLiteral("合缝"));
                w.pickPicture(picture);
                w.BC->click();
            }
            // A second window in browsing mode loads the style afresh, so the picture it shows
            // comes from storage and not from what the editor still held.
            TFxzkh browse(WindowContext::current(nullptr, QStringLiteral("LLKH")));
            browse.show();
            browse.loadStyle(QStringLiteral("A100"));
            screenshot(browse, QStringLiteral("pictures-") + engines[i]);
            const QImage shown = browse.Image1->pixmap().toImage();
            QCOMPARE(shown.pixelColor(shown.rect().center()), colours[i]);
            stored << StylePictures::folderFor(fx.conn()) + QStringLiteral("/") +
                          StyleStore(fx.conn()).load(QStringLiteral("A100"))->pictureFile;
        }
        // Each account set's file is still its own.
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(QImage(stored[i]).pixelColor(60, 45), colours[i]);
    }

    // A refused row keeps the window open with the row selected.
    void refusedRow_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void refusedRow() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(tdb);
        TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XZKH")));
        w.show();
        w.KH->setText(QStringLiteral("A1"));
        w.GXS->setText(QStringLiteral("3"));
        w.CRGX->click();
        // The inserted rows are already numbered, the first one as 1. "01" is compared by its
        // value, so it collides with that row; the message names the number as 1, and the later of
        // the two rows becomes the current one.
        typeCell(w.StringGrid1, 2, stylecol::No, QStringLiteral("01"));
        w.BC->click();
        QCOMPARE(fx.ui.shown, QStringList({"Asterisk: 工序号重复【1】"}));
        QCOMPARE(w.StringGrid1->currentRow(), 2);
        QVERIFY(w.isVisible());
    }

    // Without the right to see rates the grid shows masks, and a save keeps the real rates.
    void maskedRates_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void maskedRates() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(tdb, false);
        StyleStore store(fx.conn());
        StyleDraft d;
        d.name = QStringLiteral("A100");
        ProcessRow row;
        row.no = QStringLiteral("1");
        row.name = QStringLiteral("合缝");
        // Two rates are set so that both ways of withholding them can be checked: the first rate's
        // column is hidden altogether, the second stays visible but shows a mask in the process
        // row and in the total line.
        row.rates = {QStringLiteral("0.5"), QStringLiteral("1.25"), QString()};
        d.grid.setRows({row});
        const SaveContext ctx{QDate(2024, 5, 1), LogAuthor{}, QStringLiteral("新增款号"),
                              QStringLiteral("XZKH"), QStringLiteral("[件]")};
        QVERIFY(store.saveNew(d, ctx).done());
        TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XGKH")));
        w.show();
        QCOMPARE(w.selectedStyle(), QStringLiteral("A100"));
        QCOMPARE(w.StringGrid1->item(0, stylecol::Rate2)->text(), QStringLiteral("****"));
        QCOMPARE(w.StringGrid1->item(1, stylecol::Rate2)->text(), QStringLiteral("****"));
        QVERIFY(w.StringGrid1->isColumnHidden(stylecol::Rate1));
        screenshot(w, QStringLiteral("xgkh-masked"));
        // Only the name is edited. The table holds "****" where the rate belongs, so the save has
        // to take the rate from elsewhere than the displayed text; 1.25 read back from the store
        // proves that it does.
        typeCell(w.StringGrid1, 0, stylecol::Name, QStringLiteral("合缝2"));
        w.BC->click();
        QCOMPARE(fx.ui.shown, QStringList({"Asterisk: 修改款号【A100】成功"}));
        const LoadedStyle s = *store.load(QStringLiteral("A100"));
        QCOMPARE(s.rows[0].name, QStringLiteral("合缝2"));
        QCOMPARE(s.rows[0].rates[1], QStringLiteral("1.25"));
    }

    // A changed rate of a style with two orders opens the split: the unticked order moves to
    // the proposed second name with the old rates, the ticked one follows the change. Unticking
    // all is refused in the dialog; leaving it saves nothing; ticking all moves nothing.
    void splitOnSave_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void splitOnSave() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(tdb);
        twoOrders(fx);
        TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XGKH")));
        w.show();
        QCOMPARE(w.selectedStyle(), QStringLiteral("A100"));
        // The first process goes from 0.5 to 0.6. The edit stays in the table when the dialog is
        // left, so the second save below starts from the same change.
        typeCell(w.StringGrid1, 0, stylecol::Rate1, QStringLiteral("0.6"));
        StyleStore store(fx.conn());
        // The name is worked out before any save, because the split creates that style and a later
        // call might then propose another name.
        const QString second = store.secondNameFor(QStringLiteral("A100"));

        // Leaving the dialog saves nothing.
        QTimer::singleShot(0, &w, [&] {
            TFkhfk* d = w.splitDialog();
            QVERIFY(d && d->isVisible());
            d->TC->click();
        });
        w.BC->click();
        QCOMPARE(store.load(QStringLiteral("A100"))->rows[0].rates[0], QStringLiteral("0.5"));

        // The values are collected in the dialog and compared afterwards, since a failing QCOMPARE
        // inside the lambda would leave only the lambda and the dialog would stay open.
        QStringList seen;
        QTimer::singleShot(0, &w, [&] {
            TFkhfk* d = w.splitDialog();
            seen << d->KH->text() << d->JKKH->text()
                 << d->StringGrid1->item(1, 1)->text() + QLatin1Char(':') +
                        d->StringGrid1->item(1, 2)->text();
            // Column 4 carries the tick of each order; columns 1 and 2 hold the order number and
            // its lays.
            for (int r = 0; r < 2; ++r)
                d->StringGrid1->item(r, 4)->setCheckState(Qt::Unchecked);
            d->QD->click();  // refused: none ticked
            QVERIFY(d->isVisible());
            d->StringGrid1->item(0, 4)->setCheckState(Qt::Checked);
            screenshot(*d, QStringLiteral("khfk-split"));
            d->QD->click();
        });
        w.BC->click();
        QCOMPARE(seen, QStringList({"A100", second, "D2:1,2"}));
        QCOMPARE(fx.ui.shown, QStringList({"Asterisk: 最少要钩选一个订单号(或床次)",
                                           "Asterisk: 修改款号【A100】成功"}));
        // Row 0, which is D1, was ticked again and stays with A100 at the new rate 0.6. D2 was
        // left unticked and now belongs to the second style, which keeps 0.5.
        QCOMPARE(orderStyles(fx.conn()), QStringList({"D1|A100", "D2|" + second}));
        QCOMPARE(store.load(QStringLiteral("A100"))->rows[0].rates[0], QStringLiteral("0.6"));
        QCOMPARE(store.load(second)->rows[0].rates[0], QStringLiteral("0.5"));

        // D1 alone now: a further change needs no split.
        fx.ui.shown.clear();
        // D3 gives A100 two orders again, so the next save opens the dialog once more. Its ticks
        // are accepted as they stand, and the expected list shows D1 and D3 still on A100 and D2
        // untouched.
        test::addOrder(fx.conn(), QStringLiteral("D3"), QStringLiteral("A100"));
        w.loadStyle(QStringLiteral("A100"));
        typeCell(w.StringGrid1, 1, stylecol::Rate1, QStringLiteral("0.3"));
        QTimer::singleShot(0, &w, [&] { w.splitDialog()->QD->click(); });  // all ticked
        w.BC->click();
        QCOMPARE(fx.ui.shown, QStringList({"Asterisk: 修改款号【A100】成功"}));
        QCOMPARE(orderStyles(fx.conn()), QStringList({"D1|A100", "D2|" + second, "D3|A100"}));
        QCOMPARE(store.load(QStringLiteral("A100"))->rows[1].rates[0], QStringLiteral("0.3"));
    }

    // The copy fills the grid from the newest style; without the right to edit rates, or with
    // 核定工价, its rate choices are off and disabled.
    void copyDialog_data() {
        // The first two columns set up the run and the third is the first rate expected after the
        // copy. The columns are declared in the order in which the rows below stream their values.
        QTest::addColumn<bool>("editRates");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("rate");
        test::addEngineColumn();
        test::newEngineRows("may edit") << true << false << QStringLiteral("0.5");
        // The row's name counts the right from one; in the rights string it is index 13, the one
        // logIn clears for editRates.
        test::newEngineRows("no right 14") << false << false << QString();
        test::newEngineRows("核定工价") << true << true << QString();
    }
    void copyDialog() {
        QFETCH(bool, editRates);
        QFETCH(bool, fixed);
        QFETCH(QString, rate);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(tdb, true, editRates);
        twoOrders(fx);
        TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XZKH")));
        w.show();
        w.CheckBox1->setChecked(fixed);
        // Starting from true makes the rows that expect disabled choices fail if the timer code
        // never ran.
        bool ratesEnabled = true;
        QTimer::singleShot(0, &w, [&] {
            auto* d = w.findChild<TFfjgx*>();
            QVERIFY(d);
            QCOMPARE(d->KH->currentText(), QStringLiteral("A100"));
            // One enabled box is enough to set this, so a false result means that all three are
            // disabled.
            ratesEnabled =
                d->CheckBox2->isEnabled() || d->CheckBox3->isEnabled() || d->CheckBox4->isEnabled();
            screenshot(*d, QStringLiteral("fjgx"));
            d->QD->click();
        });
        w.FJGX->click();
        QCOMPARE(ratesEnabled, editRates && !fixed);
        // Both processes are copied in every row of the data; only the rates depend on the right
        // and on the fixed price tick.
        QCOMPARE(w.grid().size(), 2);
        QCOMPARE(w.StringGrid1->item(1, stylecol::Name)->text(), QStringLiteral("锁边"));
        QCOMPARE(w.grid().rows()[0].rates[0], rate);
        QCOMPARE(w.StringGrid1->item(2, 0)->text(), QStringLiteral("合计"));
    }

    // A name from the dictionary goes into the current row; a new name lands last.
    void nameDictionary_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void nameDictionary() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(tdb);
        TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XZKH")));
        w.show();
        w.GXS->setText(QStringLiteral("3"));
        w.CRGX->click();
        // The dictionary writes into the current row, so the row has to be chosen before it is
        // opened.
        w.StringGrid1->setCurrentCell(1, stylecol::Name);
        // The two answers are taken in order, one for each click on ZJ below.
        fx.ui.inputAnswers << QStringLiteral("上领") << QStringLiteral("合缝");
        QStringList seen;
        QTimer::singleShot(0, &w, [&] {
            auto* d = w.findChild<TFgongxuming*>();
            QVERIFY(d);
            d->ZJ->click();
            d->ZJ->click();
            // The names are read before the reordering, so they show that new ones are appended in
            // the order of entry.
            seen = d->names();
            // 合缝 moves above 上领 and BCPX stores that order. Row 1 is therefore 上领 by the time it
            // is selected and handed over with XZ.
            d->moveRow(1, 0);
            d->BCPX->click();
            d->StringGrid1->setCurrentCell(1, 1);
            d->XZ->click();
        });
        w.openNames();
        QCOMPARE(seen, QStringList({"上领", "合缝"}));
        QCOMPARE(w.grid().rows()[1].name, QStringLiteral("上领"));
        // After the name is filled in, the cursor has moved on to the first rate, ready for the
        // next entry.
        QCOMPARE(w.StringGrid1->currentColumn(), stylecol::Rate1);
        QCOMPARE(ProcessNames(fx.conn()).read(), QStringList({"合缝", "上领"}));
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 保存排序成功"));
    }

    // Ratios typed for a style without orders are stored and mark the row; a read-only dialog
    // (核定工价) stores nothing.
    void sizeRatios_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void sizeRatios() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(tdb);
        twoOrders(fx);
        TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XGKH")));
        w.show();
        QVERIFY(w.CMFJ->isVisible());
        w.StringGrid1->setCurrentCell(0, stylecol::Name);
        QStringList computed;
        QTimer::singleShot(0, &w, [&] {
            auto* d = w.findChild<TFcmfj*>();
            QVERIFY(d);
            d->StringGrid1->item(0, 1)->setText(QStringLiteral("XL"));
            d->StringGrid1->item(0, 2)->setText(QStringLiteral("1.2"));
            // The third column is worked out as soon as the ratio is typed: the process rate 0.5
            // times 1.2 gives 0.6.
            computed << d->StringGrid1->item(0, 3)->text();
            screenshot(*d, QStringLiteral("cmfj"));
            d->QD->click();
        });
        w.CMFJ->click();
        QCOMPARE(computed, QStringList({"0.6"}));
        // Once the dialog is accepted, the row carries the mark both in the model and as a yellow
        // rate cell, and the store holds one ratio for process 1.
        QVERIFY(w.grid().rows()[0].sizePriced);
        QCOMPARE(w.StringGrid1->item(0, stylecol::Rate1)->background().color(), QColor(Qt::yellow));
        QCOMPARE(SizeRatios(fx.conn()).read(QStringLiteral("A100"), 1).size(), 1);

        w.CheckBox1->setChecked(true);
        // Starting from true makes the check fail if the dialog never opened. Either an enabled QD
        // or an editable ratio cell would keep it true.
        bool editable = true;
        QTimer::singleShot(0, &w, [&] {
            auto* d = w.findChild<TFcmfj*>();
            editable =
                d->QD->isEnabled() || (d->StringGrid1->item(0, 2)->flags() & Qt::ItemIsEditable);
            d->TC->click();
        });
        w.CMFJ->click();
        QVERIFY(!editable);
    }

    // "XZKH" lays the shipped template out over the process rows and the total line, with the
    // masks as shown and the style's own picture in Picture1.
    void printSheet_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void printSheet() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        // Logging in without the right to see rates is what puts the masks on the sheet; the check
        // that no text reads "0.5" makes sure the first process's real rate is not printed.
        logIn(tdb, false);
        twoOrders(fx);
        TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XGKH")));
        w.show();
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString picture = tdb.dir() + QStringLiteral("/p.png");
        QVERIFY(image.save(picture));
        // The picture is picked without a click on BC, and the sheet is laid out from the window
        // as it stands.
        w.pickPicture(picture);
        // The template is assembled here from the file in the source tree, so the test needs no
        // template row in the database.
        ExtractedTemplate t;
        t.settings = QStringLiteral("10000000");
        t.tpl =
            report::loadTemplateFile(test::sourceDir() + QStringLiteral("/report/新增款号.qrt"));
        const report::Document doc = layoutFor(PrintAction::Preview, QStringLiteral("XZKH"), w, t);
        QCOMPARE(doc.pageCount(), 1);
        QStringList texts;
        // A page also holds items that are not text, so they are filtered by kind before the words
        // are looked up.
        for (const report::Primitive& p : doc.pages[0].items)
            if (p.kind == report::Primitive::Kind::Text)
                texts << p.text;
        QVERIFY(texts.contains(QStringLiteral("工序表")));
        QVERIFY(texts.contains(QStringLiteral("款号：A100")));
        QVERIFY(texts.contains(QStringLiteral("锁边")));
        QVERIFY(texts.contains(QStringLiteral("合计")));
        QVERIFY(texts.contains(QStringLiteral("****")));
        QVERIFY(!texts.contains(QStringLiteral("0.5")));
        QCOMPARE(doc.pictures.size(), 1);
        QCOMPARE(doc.pictures.begin().value().pixelColor(5, 5), QColor(Qt::red));
    }

    // The export writes the grid as shown below the header fields; read back it holds the
    // title, the style, the processes and the total line.
    void exportWorkbook_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void exportWorkbook() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(tdb);
        twoOrders(fx);
        TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XGKH")));
        w.show();
        const QString path = tdb.dir() + QStringLiteral("/out.xlsx");
        w.writeWorkbook(path);
        // Read back, row 0 is the title, row 1 the header fields and row 2 the column headings.
        // The two processes follow in rows 3 and 4 and the total line in row 5, with 0.5 plus 0.25
        // giving 0.75.
        const xlsx::Grid g = xlsx::readFirstSheet(path);
        QCOMPARE(g[0][0], QStringLiteral("浏 览 款 号"));
        QCOMPARE(g[1].mid(0, 2), QStringList({"款号", "A100"}));
        QCOMPARE(g[2].mid(0, 4), QStringList({"行号", "工序号", "工序名称", "工价一"}));
        QCOMPARE(g[3].mid(0, 4), QStringList({"1", "1", "合缝", "0.5"}));
        QCOMPARE(g[5][0], QStringLiteral("合计"));
        QCOMPARE(g[5][3], QStringLiteral("0.75"));
        QCOMPARE(g[10].mid(10, 2), QStringList({"备    注", ""}));
    }

    // A process list from a workbook: headings found anywhere, the last line taken as the total
    // line; a file that is no workbook leaves the grid as it was.
    void importWorkbook_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void importWorkbook() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(tdb);
        TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XZKH")));
        w.show();
        const QString path = tdb.dir() + QStringLiteral("/in.xlsx");
        {
            xlsx::WorkbookWriter book(path);
            xlsx::Sheet& s = book.addSheet();
            s.text(0, 0, QStringLiteral("款号"));
            s.text(0, 1, QStringLiteral("B7"));
            s.text(0, 3, QStringLiteral("裁床单价"));
            s.text(0, 4, QStringLiteral("0.3"));
            // The headings start neither in the first row nor in the first column, and 工序名 and 工价
            // are shorter than the headings the export writes, yet they are matched to the name
            // and the first rate.
            s.text(2, 1, QStringLiteral("工序号"));
            s.text(2, 2, QStringLiteral("工序名"));
            s.text(2, 3, QStringLiteral("工价"));
            const char* lines[][3] = {
                {"1", "合缝", "0.25"}, {"2", "锁边", "0.125"}, {"合计", "", "0.375"}};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    s.text(3 + r, 1 + c, QString::fromUtf8(lines[r][c]));
            // The book has to be finished before the import opens the same path.
            book.finish();
        }
        // An empty return value means success; a failed import returns a text, as the check on the
        // bad file shows.
        QCOMPARE(w.importWorkbook(path), QString());
        QCOMPARE(w.KH->text(), QStringLiteral("B7"));
        QCOMPARE(w.CCDJ->text(), QStringLiteral("0.3"));
        // Three lines were written, and the last one is dropped as the total line, leaving two
        // processes.
        QCOMPARE(w.grid().size(), 2);
        QCOMPARE(w.grid().rows()[1].name, QStringLiteral("锁边"));
        QCOMPARE(w.grid().rows()[1].rates[0], QStringLiteral("0.125"));
        // The total is worked out anew and not taken from the file, which says 0.375: 0.25 plus
        // 0.125 plus the cutting price 0.3 gives 0.675.
        QCOMPARE(w.StringGrid1->item(2, stylecol::Rate1)->text(),
                 QStringLiteral("0.675"));  // with the cutting price

        QFile bad(tdb.dir() + QStringLiteral("/bad.xlsx"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no workbook");
        bad.close();
        QVERIFY(!w.importWorkbook(bad.fileName()).isEmpty());
        QCOMPARE(w.grid().size(), 2);
    }

    // After a new ordinary style is saved with chained entry, the editor hides, opens the next
    // entry form through the main window and closes when it returns; a "_" style does not chain.
    void chainedEntry_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<char>("quickCut");
        QTest::addColumn<QString>("command");
        test::addEngineColumn();
        test::newEngineRows("cutting sheet") << QStringLiteral("A100") << '0' << "ToolButton5";
        test::newEngineRows("new order") << QStringLiteral("A100") << '1' << "B05";
        // An empty command stands for no chaining at all, and the test then expects no click on
        // the main window.
        test::newEngineRows("internal") << QStringLiteral("_计件") << '0' << QString();
    }
    void chainedEntry() {
        QFETCH(QString, style);
        QFETCH(char, quickCut);
        QFETCH(QString, command);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(tdb);
        // Both flags are set before the window is built, since its save button is already expected
        // to read 下一步(S) when it is shown. The caption is the same for the "_" style, whose name
        // has not been typed by then.
        state().setFlag(flagpos::ChainedEntry, QLatin1Char('1'));
        state().setFlag(flagpos::QuickCutNumbering, QLatin1Char(quickCut));
        TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XZKH")));
        w.show();
        QCOMPARE(w.BC->caption(), QStringLiteral("下一步(S)"));
        bool hiddenMeanwhile = false;
        // The host calls this at the moment the editor sends its command, the only point at which
        // hidden during the chained form can be told from closed after it.
        fx.host.onClick = [&](const QString&) { hiddenMeanwhile = !w.isVisible(); };
        w.KH->setText(style);
        typeCell(w.StringGrid1, 0, stylecol::Name, QStringLiteral("合缝"));
        w.BC->click();
        QVERIFY2(fx.ui.shown.isEmpty(), qPrintable(fx.ui.shown.join(QLatin1Char('|'))));
        QVERIFY(!w.isVisible());
        if (command.isEmpty()) {
            QVERIFY(fx.host.clicks.isEmpty());
            return;
        }
        QCOMPARE(fx.host.clicks.size(), 1);
        QCOMPARE(fx.host.clicks[0].command, command);
        // The saved style travels with the command, so the next form can start with it.
        QCOMPARE(fx.host.clicks[0].handOver.style, std::optional<QString>(style));
        QVERIFY(hiddenMeanwhile);
    }

    // The layout row keeps the splitter (A0) and the hidden columns; a column the rights hide
    // stays hidden whatever the row says, and closing keeps the width a seeing user chose. The
    // row tint follows the ticket template chosen last.
    void layoutRow_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void layoutRow() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(tdb);
        twoOrders(fx);
        // The template row and the note of the last print choice must exist before the window
        // opens, because the tint is checked straight after it is shown.
        fx.conn().exec(
            QStringLiteral("INSERT INTO Report (Code, Configured, BillName, ReportName) "
                           "VALUES (8, '11001045', 'YF', '打印菲票')"));
        dm().layout()->writePrintLast({QStringLiteral("YF"), QStringLiteral("打印菲票"), {}});
        {
            TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XGKH")));
            w.show();
            QCOMPARE(w.tintPeriod(), 1);
            QCOMPARE(w.StringGrid1->item(0, stylecol::Name)->background().color(),
                     QColor(227, 254, 218));
            w.Splitter1->setSizes({150, 800});
            w.formLayout().hideColumn(stylecol::Remarks);
            w.StringGrid1->setColumnWidth(stylecol::Rate1, 77);
            // Leaving the window is what writes the layout row, so the splitter, the hidden column
            // and the width are all set before this.
            w.reject();
        }
        const db::LayoutRow row = *dm().layout()->readLayout(QStringLiteral("新增款号"));
        // Entry 0 is the splitter position, and the others are indexed by column: 0 marks a hidden
        // column, any other value is its width.
        QCOMPARE(row.a.value(0), 150);
        QCOMPARE(row.a.value(stylecol::Remarks), 0);
        QCOMPARE(row.a.value(stylecol::Rate1), 77);
        state().UserPermission[12] = QLatin1Char('0');  // no longer sees rates
        {
            TFxzkh w(WindowContext::current(nullptr, QStringLiteral("XGKH")));
            w.show();
            QCOMPARE(w.Splitter1->sizes().value(0), 150);
            QVERIFY(w.StringGrid1->isColumnHidden(stylecol::Remarks));
            // The row still holds width 77 for this column, so only the missing right can be
            // hiding it here.
            QVERIFY(w.StringGrid1->isColumnHidden(stylecol::Rate1));
            w.reject();
        }
        // The second window closed with the column hidden by the rights. Had it written 0 for it,
        // a user who may see rates would find the column gone, so the stored 77 has to survive.
        QCOMPARE(dm().layout()->readLayout(QStringLiteral("新增款号"))->a.value(stylecol::Rate1),
                 77);
    }
};

QUILLON_TEST(TFxzkhTest);

#include "tst_tfxzkh.moc"
