#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>

#include "masterdata/stylestore.h"
#include "masterdata/tfxzkh.h"
#include "masterdatafixture.h"
#include "platform/core/apppaths.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Saves a picture of the window when QUILLON_SCREENSHOT_DIR names a folder.
void screenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

void logIn(test::TempDatabase& tdb, bool viewRates = true) {
    AppState& s = state();
    s.setWorkingDate(QStringLiteral("2024-05-10"));
    s.CurrentDBName = QStringLiteral("测试");
    QString rights(350, QLatin1Char('1'));
    if (!viewRates)
        rights[12] = QLatin1Char('0');
    s.UserPermission = rights;
    paths::setProgramDir(tdb.dir());
}

void typeCell(QTableWidget* grid, int row, int column, const QString& text) {
    grid->item(row, column)->setText(text);
}

}  // namespace

class TFxzkhTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
            typeCell(w.StringGrid1, r, stylecol::Rate1, QStringLiteral("0.12345%1").arg(r));
        }
        typeCell(w.StringGrid1, 5, stylecol::Quota, QStringLiteral("1"));
        typeCell(w.StringGrid1, 4, stylecol::PrintType, QStringLiteral("不打印工序"));
        w.grid().toggleReceiving(5);
        w.refreshGrid();
        QCOMPARE(w.StringGrid1->item(6, 0)->text(), QStringLiteral("合计"));
        QCOMPARE(w.StringGrid1->item(6, stylecol::Rate1)->text(), QStringLiteral("0.740715"));
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(QColor(70, 110, 200));
        const QString picture = tdb.dir() + QStringLiteral("/a100.JPG");
        QVERIFY(image.save(picture, "JPG"));
        w.pickPicture(picture);
        screenshot(w, QStringLiteral("xzkh-new"));
        w.BC->click();
        QVERIFY2(fx.ui.shown.isEmpty(), qPrintable(fx.ui.shown.join(QLatin1Char('|'))));
        QVERIFY(!w.isVisible());
        const LoadedStyle s = *StyleStore(fx.conn()).load(QStringLiteral("A100"));
        QCOMPARE(s.rows.size(), 6);
        QCOMPARE(s.rows[5].name, QStringLiteral("包装"));
        QCOMPARE(s.rows[5].rates[0], QStringLiteral("0.123455"));
        QCOMPARE(s.header.shGongXu, 6);
        QCOMPARE(s.pictureFile, QStringLiteral("%1.jpg").arg(s.header.code));
        QVERIFY(QFile::exists(tdb.dir() + QStringLiteral("/款号图片/测试/") + s.pictureFile));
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
        typeCell(w.StringGrid1, 0, stylecol::Name, QStringLiteral("合缝2"));
        w.BC->click();
        QCOMPARE(fx.ui.shown, QStringList({"Asterisk: 修改款号【A100】成功"}));
        const LoadedStyle s = *store.load(QStringLiteral("A100"));
        QCOMPARE(s.rows[0].name, QStringLiteral("合缝2"));
        QCOMPARE(s.rows[0].rates[1], QStringLiteral("1.25"));
    }
};

QUILLON_TEST(TFxzkhTest);

#include "tst_tfxzkh.moc"
