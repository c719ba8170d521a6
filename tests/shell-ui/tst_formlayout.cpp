/*
 * Stores a window's size, column widths and one remembered value in a layout file, and checks that
 * the next window of the same name gets them back. GridForm is the window used for this; it
 * reaches the file through the shared dm(), whose layout init() replaces with a new file before
 * each run. The last tests check the scaling of design sizes and the margin value taken from two
 * flags. Both depend on shared settings, which cleanup() resets.
 */
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "shell/formlayout.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// A window as the program's windows are built: a grid whose columns are kept and a value
// remembered in Memory.
class GridForm : public QuillonForm {
public:
    // The name given here is also the key of the stored row, so all GridForms share one row and a
    // second one finds what the first one left.
    GridForm() : QuillonForm(QStringLiteral("职员信息")) {
        grid = new QTableWidget(2, 6, this);
        grid->setHorizontalHeaderLabels({"序", "工号", "姓名", "部门", "电话", "备注"});
        formLayout().keepGrid(grid);
        // Columns 0 and 1 are left out, so they get no menu item.
        formLayout().addColumnMenu({2, 3, 4, 5});
        resize(500, 300);
    }
    QAction* item(int n) {
        return formLayout().columnMenu()->findChild<QAction*>(QStringLiteral("SG__%1").arg(n));
    }
    QTableWidget* grid;
    QString remembered;

protected:
    // The value owns the first ten characters of memory. A shorter one comes back with the blanks
    // that storeValues() added, and a longer one is cut; a date such as 2026-12-01 fits exactly.
    void restoreValues(const db::LayoutRow& row) override { remembered = row.memory.mid(0, 10); }
    void storeValues(db::LayoutRow& row) override { row.memory = remembered.leftJustified(10); }
};

}  // namespace

class FormLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // Qt calls init() before each data row as well, so the counter gives every run a file of
        // its own.
        dm().setLayout(
            db::LayoutFile::open(dir_.filePath(QStringLiteral("layout-%1.db").arg(++n_))));
    }
    void cleanup() {
        dm().reset();
        // Setting 0 drops the factor that scaleSize() left behind; screenFactor() runs later and
        // expects the one derived from the screen.
        setScaleFactor(0);
        state().reset();
    }

    // Size, widths, a hidden column and a value survive closing and reopening.
    void roundTrip() {
        {
            // The inner scope destroys this form before the next one is built, so the second can
            // get its values only from the stored row.
            GridForm f;
            f.show();
            QCOMPARE(f.size(), QSize(500, 300));  // no row yet: the design size
            f.resize(620, 410);
            f.grid->setColumnWidth(1, 77);
            f.grid->setColumnWidth(2, 123);
            f.formLayout().hideColumn(3);
            // Hiding writes at once, before the window closes.
            QCOMPARE(dm().layout()->readLayout(QStringLiteral("职员信息"))->a.value(3), 0);
            // A column's item is visible just while the column is hidden, because its task is to
            // bring the column back.
            QVERIFY(f.item(3)->isVisible());
            f.remembered = QStringLiteral("2026-12-01");
            f.accept();
        }
        GridForm g;
        g.show();
        QCOMPARE(g.size(), QSize(620, 410));
        QCOMPARE(g.grid->columnWidth(1), 77);
        QCOMPARE(g.grid->columnWidth(2), 123);
        QVERIFY(g.grid->isColumnHidden(3));
        QVERIFY(!g.grid->isColumnHidden(4));
        QVERIFY(g.item(3)->isVisible());
        QVERIFY(!g.item(2)->isVisible());
        QCOMPARE(g.remembered, QStringLiteral("2026-12-01"));

        // Showing the column again: 90 pixels, stored at once, its item hidden.
        g.item(3)->trigger();
        QVERIFY(!g.grid->isColumnHidden(3));
        QCOMPARE(g.grid->columnWidth(3), 90);
        QVERIFY(!g.item(3)->isVisible());
        QCOMPARE(dm().layout()->readLayout(QStringLiteral("职员信息"))->a.value(3), 90);
    }

    // A size no desktop holds (a damaged or foreign layout file) restores within the desktop.
    void sizeBeyondTheDesktop() {
        db::LayoutRow row;
        row.billName = QStringLiteral("职员信息");
        row.width = 2'000'000'000;
        row.height = 90'000;
        dm().layout()->writeLayout(row);
        GridForm f;
        f.show();
        const QSize desktop = f.screen()->availableVirtualSize();
        QVERIFY(f.width() <= desktop.width() && f.height() <= desktop.height());
        // Being wider than the design's 500 proves that the stored row was used and cut down, not
        // ignored.
        QVERIFY(f.width() > 500);
    }

    void hideThroughTheMenu() {
        GridForm f;
        f.show();
        // The hide action takes its column from the current cell, so the cell must be set before
        // each trigger.
        f.grid->setCurrentCell(0, 4);
        QAction* hide =
            f.formLayout().columnMenu()->findChild<QAction*>(QStringLiteral("HideColumn"));
        QCOMPARE(hide->text(), QStringLiteral("隐藏此列"));
        QCOMPARE(f.item(4)->text(), QStringLiteral("电话"));
        hide->trigger();
        QVERIFY(f.grid->isColumnHidden(4));
        QVERIFY(f.item(4)->isVisible());
        // Column 1 may not be hidden: it has no item to bring it back.
        f.grid->setCurrentCell(0, 1);
        hide->trigger();
        QVERIFY(!f.grid->isColumnHidden(1));
    }

    void missingOrEmptyRow() {
        db::LayoutRow zero;
        zero.billName = QStringLiteral("职员信息");
        // A stored size of 0 counts as no size, and the design size stays.
        dm().layout()->writeLayout(zero);  // width and height 0
        {
            GridForm f;
            f.show();
            QCOMPARE(f.size(), QSize(500, 300));
            f.reject();
        }
        dm().setLayout(nullptr);  // the local file could not be opened
        GridForm g;
        g.show();
        QCOMPARE(g.size(), QSize(500, 300));
        g.reject();
    }

    void scaleSize_data() {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("design");
        QTest::addColumn<int>("scaled");
        QTest::newRow("100 %") << 1.0 << 163 << 163;
        // 163 * 1.25 = 203.75, which rounds to 204, while 13 * 1.25 = 16.25 goes down to 16.
        QTest::newRow("125 %, 163") << 1.25 << 163 << 204;
        QTest::newRow("125 %, 72") << 1.25 << 72 << 90;
        QTest::newRow("125 %, 13") << 1.25 << 13 << 16;
        // 163 * 1.5 = 244.5: a half is rounded up.
        QTest::newRow("150 %") << 1.5 << 163 << 245;
    }
    void scaleSize() {
        QFETCH(double, factor);
        QFETCH(int, design);
        QFETCH(int, scaled);
        setScaleFactor(factor);
        QCOMPARE(ScaleSize(design), scaled);
    }

    void screenFactor() {
        // The offscreen screen reports 96 dpi: no scaling.
        QCOMPARE(scaleFactor(), QGuiApplication::primaryScreen()->logicalDotsPerInchX() / 96.0);
    }

    void marginTweak_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("tweak");
        QTest::newRow("50") << "50" << 0;
        QTest::newRow("00") << "00" << -50;
        QTest::newRow("99") << "99" << 49;
        QTest::newRow("60") << "60" << 10;
    }
    void marginTweak() {
        QFETCH(QString, digits);
        QFETCH(int, tweak);
        // The string is filled first so that positions 2 and 3 exist. They hold the tens and the
        // units, and 50 is subtracted: "60" gives 6 * 10 + 0 - 50 = 10.
        state().ConfiguredFlags = QString(100, QLatin1Char('0'));
        state().setFlag(2, digits[0]);
        state().setFlag(3, digits[1]);
        QCOMPARE(MarginTweak(), tweak);
    }

private:
    QTemporaryDir dir_;
    int n_ = 0;
};

QUILLON_TEST(FormLayoutTest);
#include "tst_formlayout.moc"
