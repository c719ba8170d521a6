#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "masterdata/tfdwxx.h"
#include "masterdata/tfdwxxxz.h"
#include "masterdatafixture.h"
#include "partnerunitsfixture.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

class Desk {
public:
    explicit Desk(test::TempDatabase& tdb) {
        auto conn = tdb.openAnother();
        test::createAccountSet(*conn);
        dm().setDb(std::move(conn));
        dm().setLayout(db::LayoutFile::open(tdb.dir() + QStringLiteral("/layout.db")));
        state().setCurrentUser(QStringLiteral("Admin"));
        state().LeiMingRow2 = test::unitCaptionCache();
        context.connection = &dm().db();
        context.appState = &state();
        context.userInterface = &ui;
    }
    ~Desk() {
        dm().reset();
        state().reset();
    }
    db::Connection& conn() { return dm().db(); }

    test::ScriptedUi ui;
    WindowContext context;
};

// Clicks a button of the list; the editor it opens gets DW1 (and DW0) typed and 确定 clicked
// `times` times, then is closed when still open.
void throughEditor(TFdwxx& w, TXPButton* button, const QStringList& names, bool keep = false) {
    QTimer::singleShot(0, &w, [&w, names, keep] {
        auto* e = w.findChild<TFdwxxxz*>();
        if (!e || !e->isVisible())
            return;
        e->BHDZC->setChecked(keep || e->BHDZC->isChecked());
        for (const QString& name : names) {
            e->DW[1]->setText(name);
            e->QD->click();
            if (!e->isVisible())
                return;
        }
        e->TC->click();
    });
    button->click();
    QCoreApplication::processEvents();
}

void screenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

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
        Desk desk(tdb);
        TFdwxx w(desk.context);
        w.show();
        QCOMPARE(column(w.StringGrid1, 0), QStringList{""});  // an empty group: one empty row
        throughEditor(w, w.ZJ, {"东方制衣厂", "南方绣花厂"});
        throughEditor(w, w.ZJ, {"西城印花厂", "西城印花厂"}, true);  // kept: the second refused
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 【单位名称】不能相同"));
        QCOMPARE(column(w.StringGrid1, 2), QStringList({"东方制衣厂", "南方绣花厂", "西城印花厂"}));
        QCOMPARE(column(w.StringGrid1, 11), QStringList({"dfzyc", "nfxhc", "xcyhc"}));

        QVERIFY(w.selectCode("00002"));
        throughEditor(w, w.FL, {"绣花一组"});
        QCOMPARE(w.currentGroup(), QString("00002"));
        throughEditor(w, w.ZJ, {"绣花二组"});
        QCOMPARE(column(w.StringGrid1, 2), QStringList({"绣花一组", "绣花二组"}));
        QCOMPARE(w.FLLJ->text(), QStringLiteral("全部单位\\南方绣花厂\\绣花一组"));
        QCOMPARE(w.TreeView1->topLevelItem(0)->child(0)->text(0), QStringLiteral("南方绣花厂"));
        w.TCClick();  // up, with the category just left selected
        QCOMPARE(w.currentUnitCode(), QString("00002"));
        QCOMPARE(column(w.StringGrid1, 0), QStringList({"1", "2->", "3"}));
        screenshot(w, "tfdwxx-list");

        w.moveRow(2, 0);
        w.BCPX->click();
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 保存排序成功"));
        QCOMPARE(column(w.StringGrid1, 2), QStringList({"西城印花厂", "东方制衣厂", "南方绣花厂"}));

        w.CX_CBox->setCurrentIndex(2);
        w.CX_Edit->setText("XHEZ");
        w.CX->click();
        QCOMPARE(column(w.StringGrid1, 2), QStringList({"绣花二组"}));
        QVERIFY(!w.ZJ->isEnabled());
        w.FK->click();
        QCOMPARE(w.currentGroup(), QString("00002"));
        QCOMPARE(w.currentUnitCode(), QString("0000200002"));

        w.SC->click();  // confirmed by the scripted answer
        QVERIFY(w.selectCode("0000200001"));
        w.SC->click();
        QCOMPARE(w.currentGroup(), QString("00000"));
        QCOMPARE(w.currentUnitCode(), QString("00002"));
        QCOMPARE(column(w.StringGrid1, 0), QStringList({"1", "2", "3"}));
        QCOMPARE(w.TreeView1->topLevelItem(0)->childCount(), 0);
        w.close();

        // Reopened: in the group of the unit current at closing, with that unit current.
        TFdwxx again(desk.context);
        again.show();
        QCOMPARE(again.currentUnitCode(), QString("00002"));
    }
};

QUILLON_TEST(TFdwxxTest);
#include "tst_tfdwxx.moc"
