/*
 * Plays one continuous story through the real windows: an order is entered, its lay is recorded,
 * bundles are sent out and received, and the receiving report is checked and previewed. The stages
 * hand over through the database, each relying on the records of the one before, so their order
 * matters. Each window lives in its own block and is destroyed before the next stage starts. The
 * amounts expected in the report follow from the units, processes and price levels picked earlier,
 * so changing an early input changes the later figures.
 */
#include <QtTest>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "masterdata/tfdwxxsl.h"
#include "orders/tfxzcd.h"
#include "orders/tfxzdd.h"
#include "outsourcing/outsourcing.h"
#include "outsourcing/tfshrbb.h"
#include "outsourcing/tfxzsh.h"
#include "outsourcing/tfxzwf.h"
#include "outsourcingdesk.h"
#include "platform/core/apppaths.h"
#include "platform/report/previewwindow.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "shell/controls.h"
#include "shell/windowregistry.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

void enter(QLineEdit* field, const QString& text) {
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The key goes to the combo box's line edit, which exists only while the box is editable.
void enter(QComboBox* box, const QString& text) {
    box->setCurrentText(text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

// Answers the partner-unit chooser the window is about to open: the units Ctrl-clicked.
void chooseUnits(const QStringList& codes) {
    // Call this before the click that opens the chooser. The zero timer fires once an event loop
    // runs, by which time the chooser is open. The codes are captured by copy because the lambda
    // runs after this function has returned.
    QTimer::singleShot(0, [codes] {
        TFdwxxSL* c = unitChooser();
        QVERIFY(c);
        QVERIFY(c->selectCode(codes.first()));
        // The first code is selected directly; the others are looked up in column 1 and
        // Ctrl-clicked, which adds to the selection instead of replacing it. The click goes to the
        // viewport because visualRect() gives viewport coordinates.
        for (const QString& code : codes.mid(1))
            for (int r = 0; r < c->StringGrid1->rowCount(); ++r)
                if (c->StringGrid1->item(r, 1) && c->StringGrid1->item(r, 1)->text() == code)
                    QTest::mouseClick(
                        c->StringGrid1->viewport(), Qt::LeftButton, Qt::ControlModifier,
                        c->StringGrid1->visualRect(c->StringGrid1->model()->index(r, 2)).center());
        c->XZ->click();
    });
}

}  // namespace

// A clerk of a factory that sends cut pieces out: the order and its lay, the bundles booked
// out and back at the two stations, and the receiving report of the month with its preview.
class OutsourcingStoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void month_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void month() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        outsourcing::registerWindows(windows());
        // Both flags are set before the first window is built, so the whole story runs under the
        // same settings.
        desk.setFlag(flagpos::MultiPrice, '1');
        desk.setFlag(flagpos::PriceUnit, '1');
        {
            TFxzdd w(desk.withMode(QStringLiteral("XZDD")));
            w.show();
            w.Edit1->setText(QStringLiteral("红"));
            w.colourAdd();
            w.StringGrid1->setCurrentCell(2, 2);
            for (const char* s : {"M", "L"}) {
                w.Edit2->setText(QString::fromUtf8(s));
                w.sizeAdd();
            }
            w.StringGrid1->setCurrentCell(2, 2);
            // Tabs separate the cells and the line break ends the row, so 60 goes under M and 60
            // under L, starting at the current cell.
            w.pasteMatrix(QStringLiteral("60\t60\r\n"));
            w.DDH->setText(QStringLiteral("M2612"));
            w.KH->setCurrentText(QStringLiteral("K1"));
            test::screenshot(w, QStringLiteral("story-1-order"));
            w.BCClick();
        }
        // The head is the suffix shared by the order's tables. It is looked up after saving, and
        // the W table must exist by then.
        const QString head = desk.head(QStringLiteral("M2612"));
        QVERIFY(desk.tableExists(QStringLiteral("W") + head));
        {
            WindowContext c = desk.withMode(QStringLiteral("XZCD"));
            c.bt2 = QStringLiteral("连扎");
            TFxzcd w(c);
            w.show();
            w.DDH->setCurrentText(QStringLiteral("M2612"));
            for (const char* colour : {"红", "蓝", "黑", "白", "灰"})
                w.addColour(QString::fromUtf8(colour));
            w.addSize(QStringLiteral("M"));
            w.addSize(QStringLiteral("L"));
            // Five colour rows by two size columns give ten cells of 12 pieces, 120 in all, the
            // same as the 2 × 60 ordered. The C table then holds ten records, one bundle per cell.
            for (int col = 3; col <= 4; ++col)
                for (int row = 2; row <= 6; ++row)
                    w.typeCell(col, row, QStringLiteral("12"));
            test::screenshot(w, QStringLiteral("story-2-lay"));
            QVERIFY(w.BCClick());
        }
        QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM C") + head), 10);
        {
            TFxzwf w(desk.context);
            w.show();
            chooseUnits({QStringLiteral("00001")});
            w.DWSClick();
            QCOMPARE(w.unitCode(), QStringLiteral("00001"));
            enter(w.DDH, QStringLiteral("M2612"));
            enter(w.GXH, QStringLiteral("5"));
            enter(w.ZH, QStringLiteral("3-7"));
            enter(w.ZH, QStringLiteral("5"));
            QCOMPARE(w.errorLines(), QStringList{"扎号:5,已外发"});
            // The newest record is on top, so row 0 is bundle 7. Taking it back leaves 3 to 6 for
            // the first unit, which are 48 pieces.
            w.StringGrid1->setCurrentCell(0, 1);
            w.SCClick();  // bundle 7 again
            // The unit changes within the same window, after which order and process are entered
            // again, so bundles 8 and 9 go to the second unit under process 7.
            chooseUnits({QStringLiteral("00002")});
            w.DWSClick();
            enter(w.DDH, QStringLiteral("M2612"));
            enter(w.GXH, QStringLiteral("7"));
            enter(w.ZH, QStringLiteral("8-9"));
            test::screenshot(w, QStringLiteral("story-3-out"));
            desk.ui.promptAnswers << true;
            w.reject();
        }
        QCOMPARE(desk.records(head), QStringLiteral("WF:3 WF:4 WF:5 WF:6 WF:8 WF:9"));
        {
            TFxzsh w(desk.context);
            w.show();
            // The price level is chosen before the bundles are entered: level two for process 5,
            // then level one for process 7. The report amounts below depend on this.
            w.GJ2->setChecked(true);
            enter(w.DDH, QStringLiteral("M2612"));
            enter(w.GXH, QStringLiteral("5"));
            enter(w.ZH, QStringLiteral("3-6"));
            w.GJ1->setChecked(true);
            enter(w.GXH, QStringLiteral("7"));
            enter(w.ZH, QStringLiteral("8-9"));
            test::screenshot(w, QStringLiteral("story-4-back"));
            desk.ui.promptAnswers << true;
            w.reject();
        }
        {
            TFshrbb r(desk.context);
            r.show();
            chooseUnits({QStringLiteral("00001"), QStringLiteral("00002")});
            r.XZZYClick();
            QCOMPARE(r.units(), (QStringList{"00001", "00002"}));
            // Rows 0 and 1 are the first unit's line and subtotal, 2 and 3 the second's, and 4 the
            // total. Column 21 holds the amount: 48 / 12 × 7.50 = 30.00, and 24 / 12 × 6.00 =
            // 12.00, which 10 % more makes 13.20.
            const ReportTable& t = r.model->table();
            QCOMPARE(t.rowCount(), 5);  // a line and a subtotal per unit, the total
            QCOMPARE(t.text(1, 21), QStringLiteral("30.00"));  // 48 pieces at 7.50 a dozen
            QCOMPARE(t.text(3, 21), QStringLiteral("13.20"));  // 24 at 6.00 and 10 % more
            test::screenshot(r, QStringLiteral("story-5-report"));

            QDir().mkpath(paths::reportDir());
            const QString file =
                builtInTemplateFile(paths::reportDir(), QStringLiteral("收货日报表"));
            // QFile::copy() does not overwrite, so an earlier copy is removed first. The template
            // must be in place before seed() reads the directory.
            QFile::remove(file);
            QVERIFY(
                QFile::copy(test::sourceDir() + QStringLiteral("/report/收货日报表.qrt"), file));
            TemplateStore(desk.conn()).seed(paths::reportDir());
            int pages = 0;
            // The runner takes the place of a user at the preview: it shows the window, takes a
            // picture and returns. The page count starts at 0, so a preview that never opens fails
            // the check at the end.
            setPreviewRunner([&](report::PreviewWindow& preview) {
                preview.resize(1100, 760);
                preview.show();
                test::screenshot(preview, QStringLiteral("story-6-preview"));
                pages = preview.currentPage() + 1;
            });
            TFPrint dlg(&r, TFshrbb::kPrintCode, &r);
            dlg.show();
            dlg.DYYLClick();
            // The runner holds a reference to the local page count, so it is taken out before that
            // variable goes out of scope.
            setPreviewRunner(nullptr);
            // On failure the messages the desk has shown are printed, which tell why no preview
            // came up.
            QVERIFY2(pages == 1, qPrintable(desk.ui.shown.join(u'\n')));
        }
    }
};

QUILLON_TEST(OutsourcingStoryTest);
#include "tst_outsourcingstory.moc"
