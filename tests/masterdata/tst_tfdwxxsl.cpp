#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "masterdata/tfdwxxsl.h"
#include "masterdata/tfdwxxxz.h"
#include "orders/unitchoice.h"
#include "shell/controls.h"
#include "support/testregistry.h"
#include "unitdesk.h"

using namespace quillon;

namespace {

// Records what the chooser hands over, and whether the chooser was gone when the report ran.
class FakeOpener : public UnitChooserClient {
public:
    void setCustomerName(const QString& name) override { calls << "customer:" + name; }
    void SetPartnerUnit(const QString& prefix, const QString& code) override {
        calls << "unit:" + prefix + ":" + code;
    }
    void fillUnitList(const QStringList& codes) override { calls << "list:" + codes.join(','); }
    void runUnitReport() override {
        calls << (unitChooser() ? QStringLiteral("report:open") : QStringLiteral("report"));
    }
    QStringList calls;
};

// Two top-level units, a category with two members, and two more units; amounts on some.
void addUnits(db::Connection& conn) {
    test::addUnit(conn, "00001", "00000", 0, 1, "A01", "东方制衣厂", "dfzyc", "-1234.5");
    test::addUnit(conn, "00002", "00000", 1, 2, "A02", "南方绣花厂", "nfxhc", "0");
    test::addUnit(conn, "0000200001", "00002", 0, 1, "B01", "绣花一组", "xhyz", "800");
    test::addUnit(conn, "0000200002", "00002", 0, 2, "B02", "绣花二组", "xhez");
    test::addUnit(conn, "00003", "00000", 0, 3, "A03", "西城印花厂", "xcyhc");
    test::addUnit(conn, "00004", "00000", 0, 4, "A04", "北区车缝组", "bqcfz");
}

QStringList column(QTableWidget* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

void ctrlClickRow(QTableWidget* grid, int row) {
    const QRect cell = grid->visualItemRect(grid->item(row, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
}

// Runs `script` on the chooser once it is shown under the mode, then returns what the opener
// received.
QStringList choose(test::UnitDesk& desk, const QString& mode,
                   const std::function<void(TFdwxxSL&)>& script) {
    FakeOpener opener;
    QTimer::singleShot(0, [&] {
        TFdwxxSL* c = unitChooser();
        QVERIFY(c);
        script(*c);
        if (unitChooser() && c->isVisible())
            c->reject();
    });
    ShowUnitChooser(desk.context, mode, opener);
    return opener.calls;
}

}  // namespace

class TFdwxxSLTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("nameColumn");
        QTest::addColumn<QStringList>("calls");
        test::addEngineColumn();
        const QStringList customer{"customer:西城印花厂"};
        test::newEngineRows("XZDD") << "XZDD" << 1 << customer;
        test::newEngineRows("XZDD, name column DW0") << "XZDD" << 0 << customer;
        test::newEngineRows("XZWF") << "XZWF" << 1 << QStringList{"unit:DW:00003"};
        test::newEngineRows("XZWF_ZP") << "XZWF_ZP" << 1 << QStringList{"unit:DW:00003"};
        test::newEngineRows("SHRBB")
            << "SHRBB" << 1 << QStringList{"list:00001,00003,00004", "report"};
        test::newEngineRows("other") << "JGRBB" << 1 << QStringList();
    }
    // 西城印花厂 current; under SHRBB three rows Ctrl-clicked from the bottom up. The list holds
    // them in grid order and the report runs after the chooser has gone.
    void modes() {
        QFETCH(QString, mode);
        QFETCH(int, nameColumn);
        QFETCH(QStringList, calls);
        QUILLON_TEMP_DB(tdb);
        test::UnitDesk desk(tdb, nameColumn);
        addUnits(desk.conn());
        bool multi = false;
        const QStringList got = choose(desk, mode, [&](TFdwxxSL& c) {
            multi = c.StringGrid1->selectionMode() == QAbstractItemView::ExtendedSelection;
            if (mode == "SHRBB") {
                c.StringGrid1->setCurrentCell(3, 1);
                ctrlClickRow(c.StringGrid1, 0);
                ctrlClickRow(c.StringGrid1, 2);
                QCOMPARE(c.selectedCodes(), QStringList({"00001", "00003", "00004"}));
            } else {
                QVERIFY(c.selectCode("00003"));
            }
            c.XZ->click();
            QVERIFY(!c.isVisible());
        });
        QCOMPARE(got, calls);
        QCOMPARE(multi, mode == "SHRBB");
        QCOMPARE(state().BillMode, mode);
        QVERIFY(!unitChooser());
    }

    void browse_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // First use at the root with nothing current; amounts; into a category and back by the
    // path and by 返 回(Q); the remembered code per memory column; a stale remembered code.
    void browse() {
        QUILLON_TEMP_DB(tdb);
        test::UnitDesk desk(tdb);
        addUnits(desk.conn());

        QStringList got = choose(desk, "XZWF", [](TFdwxxSL& c) {
            QCOMPARE(c.currentUnitCode(), QString());
            QVERIFY(c.XZ->isVisible());
            QVERIFY(c.ZL->isVisible());
            QCOMPARE(c.TC->caption(), QStringLiteral("退 出(Q)"));
            QCOMPARE(column(c.StringGrid1, 0), QStringList({"1", "2->", "3", "4"}));
            QCOMPARE(column(c.StringGrid1, TFdwxxSL::kPayableColumn),
                     QStringList({"1,234.50", "", "", ""}));
            QCOMPARE(column(c.StringGrid1, TFdwxxSL::kReceivableColumn),
                     QStringList({"", "", "", ""}));
            QVERIFY(c.selectCode("00002"));
            QVERIFY(c.ZL->isVisible());
            QVERIFY(!c.XZ->isVisible());
            c.ZL->click();
            QCOMPARE(c.currentGroup(), QString("00002"));
            QCOMPARE(c.TC->caption(), QStringLiteral("返 回(Q)"));
            QCOMPARE(column(c.StringGrid1, TFdwxxSL::kReceivableColumn),
                     QStringList({"800.00", ""}));
            QCOMPARE(c.FLLJ->text(), QStringLiteral("全部单位\\南方绣花厂\\绣花一组"));
            QCOMPARE(c.pathCode(1), QString("00000"));
            QCOMPARE(c.pathCode(2), QString("00002"));
            QCOMPARE(c.pathCode(3), QString());
            QVERIFY(c.selectCode("0000200002"));
            test::screenshot(c, "tfdwxxsl-chooser");
            c.XZ->click();
        });
        QCOMPARE(got, QStringList{"unit:DW:0000200002"});

        // Reopened in the category of the last choice, with it current; the root's path button
        // goes up with the category just left current; 退 出(Q) at the root closes.
        choose(desk, "XZWF", [](TFdwxxSL& c) {
            QCOMPARE(c.currentGroup(), QString("00002"));
            QCOMPARE(c.currentUnitCode(), QString("0000200002"));
            QCOMPARE(c.FLLJ->text(), QStringLiteral("全部单位\\南方绣花厂\\绣花二组"));
            QVERIFY(c.SButton[0]->isVisible());
            c.SButton[0]->click();
            QCOMPARE(c.currentGroup(), QString("00000"));
            QCOMPARE(c.currentUnitCode(), QString("00002"));
            c.ZL->click();
            c.TCClick();
            QCOMPARE(c.currentUnitCode(), QString("00002"));
            c.TC->click();
            QVERIFY(!c.isVisible());
        });

        // A mode ending in "__" keeps its own remembered code.
        got = choose(desk, "XZDD__", [](TFdwxxSL& c) {
            QCOMPARE(c.currentGroup(), QString("00000"));
            QCOMPARE(c.currentUnitCode(), QString());
            QVERIFY(c.selectCode("00003"));
            c.XZ->click();
        });
        QCOMPARE(got, QStringList());  // no opener answers that mode
        const auto row = dm().layout()->readLayout(QStringLiteral("单位选择"));
        QVERIFY(row);
        QCOMPARE(row->memory, QString("00002"));
        QCOMPARE(row->memory2, QString("00003"));

        // The remembered record is gone: the root, nothing current.
        desk.conn().exec("DELETE FROM Btype WHERE FLCode = '00003'");
        choose(desk, "XZDD__", [](TFdwxxSL& c) {
            QCOMPARE(c.currentGroup(), QString("00000"));
            QCOMPARE(c.currentUnitCode(), QString());
            QCOMPARE(c.FLLJ->text(), QStringLiteral("全部单位"));
        });
    }

    void searchAndAdd_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A search in capitals finds the members but not their category (whose initials match too)
    // and locks the buttons that leave the list; Ctrl+Q comes back to the group of the row.
    // 增 加(A) adds into the group shown and makes the new unit current.
    void searchAndAdd() {
        QUILLON_TEMP_DB(tdb);
        test::UnitDesk desk(tdb);
        addUnits(desk.conn());
        QString editorMode;
        const QStringList got = choose(desk, "XZWF", [&](TFdwxxSL& c) {
            c.CX_CBox->setCurrentIndex(2);
            c.CX_Edit->setText("XH");
            QTest::keyClick(c.CX_Edit, Qt::Key_Return);
            QCOMPARE(column(c.StringGrid1, 2), QStringList({"绣花一组", "绣花二组"}));
            QCOMPARE(c.CX_Edit->selectedText(), QString("XH"));
            QVERIFY(c.searching());
            QVERIFY(!c.ZJ->isEnabled() && !c.ZL->isEnabled() && !c.TC->isEnabled());
            QCOMPARE(c.pathCode(1), QString());
            QVERIFY(c.selectCode("0000200002"));
            QApplication::setActiveWindow(&c);
            QVERIFY(QTest::qWaitForWindowActive(&c));
            QTest::keyClick(&c, Qt::Key_Q, Qt::ControlModifier);
            QVERIFY(!c.searching());
            QCOMPARE(c.currentGroup(), QString("00002"));
            QCOMPARE(c.currentUnitCode(), QString("0000200002"));

            c.CX_Edit->setText("%");
            c.CX->click();
            QCOMPARE(column(c.StringGrid1, 0), QStringList{""});
            c.FK->click();
            QCOMPARE(c.currentGroup(), QString("00000"));

            QVERIFY(c.selectCode("00002"));
            c.ZL->click();
            QTimer::singleShot(0, [&] {
                auto* e = c.findChild<TFdwxxxz*>();
                QVERIFY(e);
                editorMode = state().BillMode;
                e->DW[1]->setText("绣花三组");
                e->QD->click();
            });
            c.ZJ->click();
            QCOMPARE(state().BillMode, QString("XZWF"));
            QCOMPARE(c.currentUnitCode(), QString("0000200003"));
            c.XZ->click();
        });
        QCOMPARE(editorMode, QString("DWSL_XZ"));
        QCOMPARE(got, QStringList{"unit:DW:0000200003"});
        QVERIFY(test::unitRows(desk.conn()).contains("0000200003 00002 0 3 绣花三组"));
    }

    void emptyList_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // No units: one empty row; choosing does nothing and the chooser stays open.
    void emptyList() {
        QUILLON_TEMP_DB(tdb);
        test::UnitDesk desk(tdb);
        const QStringList got = choose(desk, "XZWF", [](TFdwxxSL& c) {
            QCOMPARE(column(c.StringGrid1, 0), QStringList{""});
            c.StringGrid1->setCurrentCell(0, 1);
            c.XZ->click();
            QVERIFY(c.isVisible());
        });
        QCOMPARE(got, QStringList());
    }

    void orderFormChoice_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The order form's customer button reaches this chooser: the chosen name comes back and the
    // order form's mode is what it was.
    void orderFormChoice() {
        QUILLON_TEMP_DB(tdb);
        test::UnitDesk desk(tdb);
        addUnits(desk.conn());
        state().BillMode = QStringLiteral("XGDD");
        QString chosen;
        QTimer::singleShot(0, [] {
            TFdwxxSL* c = unitChooser();
            QVERIFY(c);
            QVERIFY(c->selectCode("00003"));
            c->XZ->click();
        });
        ChooseUnit(QStringLiteral("XZDD"), [&](const QString& name) { chosen = name; });
        QCOMPARE(chosen, QStringLiteral("西城印花厂"));
        QCOMPARE(state().BillMode, QStringLiteral("XGDD"));
        QVERIFY(!unitChooser());
    }
};

QUILLON_TEST(TFdwxxSLTest);
#include "tst_tfdwxxsl.moc"
