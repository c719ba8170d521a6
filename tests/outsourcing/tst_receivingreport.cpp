/*
 * Checks the receiving report of the outsourcing module on a temporary database, from stored
 * receipts to table rows and a printed PDF. Short text steps fill the database through
 * OutsourcingDesk and raw SQL, then the TFshrbb form gets its dates and units and runs the report,
 * and the resulting table is flattened to strings for comparison. A second test takes the same
 * form on to printing: dataset size, single print values, and a PDF whose text is read back with
 * the external pdftotext program. In both, the receipts must be stored and the dates and units set
 * before runUnitReport().
 */
#include <QtTest>

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTableView>

#include "outsourcing/outsourcing.h"
#include "outsourcing/tfshrbb.h"
#include "outsourcingdesk.h"
#include "platform/core/apppaths.h"
#include "platform/report/painter.h"
#include "platform/report/previewwindow.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "shell/windowregistry.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// The report as lines "DW1|order|day|process|bundles|pieces|price|amount" and sums
// "合计|bundles|pieces|amount".
QStringList shown(const ReportTable& t) {
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) {
        // Subtotals and the closing total have no order, day or process to show, so they give four
        // cells instead of eight: the label from column 0 and the sums from 16, 17 and 21.
        if (t.row(r).kind != RowKind::Line) {
            out << QStringList{t.text(r, 0), t.text(r, 16), t.text(r, 17), t.text(r, 21)}.join(
                u'|');
            continue;
        }
        out << QStringList{t.text(r, 2),  t.text(r, 11), t.text(r, 13), t.text(r, 14),
                           t.text(r, 16), t.text(r, 17), t.text(r, 20), t.text(r, 21)}
                   .join(u'|');
    }
    return out;
}

// The final "-" sends the text to standard output, where it is read as UTF-8. waitForFinished() is
// also false when the program cannot be started; the fixed text returned then holds none of the
// words the caller looks for, so its check fails and prints the reason.
QString pdfText(const QString& pdf) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished() || text.exitCode() != 0)
        return QStringLiteral("(pdftotext failed)");
    return QString::fromUtf8(text.readAllStandardOutput());
}

}  // namespace

class ReceivingReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void report_data() {
        // Values streamed into a row fill the columns in the order they are declared, so each case
        // must give script, units and expected in this order.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QStringList>("expected");
        test::addEngineColumn();
        // Receipts "SH unit order bundle process level pieces day", or a change of the floor.
        const QStringList u1{"00001"};
        // Amount is pieces / 12 * price: 24 / 12 * 6 = 12.00. Even a single unit gets both its
        // subtotal and the closing total, hence the repeated last line.
        test::newEngineRows("24 pieces at 6.00 a dozen")
            << QStringList{"SH 00001 D1 1 5 1 24 10"} << u1
            << QStringList{"甲厂|D1|2026-12-10|5|1|24|6|12.00", "合计|1|24|12.00",
                           "合计|1|24|12.00"};
        // Process 7 carries the float: 6 raised by 10 percent is 6.6, and 24 / 12 * 6.6 = 13.20.
        test::newEngineRows("float +10") << QStringList{"SH 00001 D1 1 7 1 24 10"} << u1
                                         << QStringList{"甲厂|D1|2026-12-10|7|1|24|6.6|13.20",
                                                        "合计|1|24|13.20", "合计|1|24|13.20"};
        // Receipts are stored out of order on purpose: the lines must come out by day, then level.
        // Level 2 has its own price of 7.5, and 6.00 + 7.50 + 6.00 = 19.50. The receipt of unit
        // 00002 must not appear, since only 00001 is chosen.
        test::newEngineRows("two days, one subtotal")
            << QStringList{"SH 00001 D1 1 5 1 12 11", "SH 00001 D1 2 5 1 12 10",
                           "SH 00001 D1 3 5 2 12 10", "SH 00002 D1 4 5 1 12 10"}
            << u1
            << QStringList{"甲厂|D1|2026-12-10|5|1|12|6|6.00", "甲厂|D1|2026-12-10|5|1|12|7.5|7.50",
                           "甲厂|D1|2026-12-11|5|1|12|6|6.00", "合计|3|36|19.50",
                           "合计|3|36|19.50"};
        // Both units are created with a blank third argument and must still be kept apart: 6.00
        // and 12.00 each get a subtotal, and the closing total adds them to 18.00.
        test::newEngineRows("blank first fields, a subtotal per unit")
            << QStringList{"unit 00003 丙厂", "unit 00004 丁厂", "SH 00003 D1 1 5 1 12 10",
                           "SH 00004 D1 2 5 1 24 10"}
            << QStringList{"00003", "00004"}
            << QStringList{"丙厂|D1|2026-12-10|5|1|12|6|6.00", "合计|1|12|6.00",
                           "丁厂|D1|2026-12-10|5|1|24|6|12.00", "合计|1|24|12.00",
                           "合计|2|36|18.00"};
        // D2 has its own dates moved to January 2026 and is still listed, so the day of the
        // receipt decides, not the dates of the order. Day 40 counts on from 1 December to 9
        // January 2027, past the end of the range, and its 12 pieces are missing from the sums.
        test::newEngineRows("orders captured elsewhere or never")
            << QStringList{"order D2", "captured D2", "SH 00001 D2 1 5 1 12 10",
                           "SH 00001 D1 1 5 1 12 10", "SH 00001 D1 2 5 1 12 40"}
            << u1
            << QStringList{"甲厂|D1|2026-12-10|5|1|12|6|6.00", "甲厂|D2|2026-12-10|5|1|12|6|6.00",
                           "合计|2|24|12.00", "合计|2|24|12.00"};
        // The 11th is entered in HideDate, so the second receipt drops out of the lines and the
        // sums alike.
        test::newEngineRows("holidays left out")
            << QStringList{"holiday 11", "SH 00001 D1 1 5 1 12 10", "SH 00001 D1 2 5 1 12 11"} << u1
            << QStringList{"甲厂|D1|2026-12-10|5|1|12|6|6.00", "合计|1|12|6.00", "合计|1|12|6.00"};
        // A receipt without a price is not dropped: it shows price 0 and amount 0.00, while its
        // bundle and pieces still count, giving 2 and 24 in the sums.
        test::newEngineRows("a process the style lost, a level without rate")
            << QStringList{"SH 00001 D1 1 9 1 12 10", "SH 00001 D1 2 7 2 12 10"} << u1
            << QStringList{"甲厂|D1|2026-12-10|7|1|12|0|0.00", "甲厂|D1|2026-12-10|9|1|12|0|0.00",
                           "合计|2|24|0.00", "合计|2|24|0.00"};
        test::newEngineRows("orders without W skipped")
            << QStringList{"plain D3", "SH 00001 D1 1 5 1 12 10"} << u1
            << QStringList{"甲厂|D1|2026-12-10|5|1|12|6|6.00", "合计|1|12|6.00", "合计|1|12|6.00"};
        // The number after "#" is the tail of the message that tells the two empty outcomes apart:
        // 2 when no unit is chosen, 1 when no order has a W table to read.
        test::newEngineRows("no unit")
            << QStringList{"SH 00001 D1 1 5 1 12 10"} << QStringList{} << QStringList{"#2"};
        test::newEngineRows("no order with W")
            << QStringList{"plain D3", "drop-w D1"} << u1 << QStringList{"#1"};
    }
    void report() {
        QFETCH(QStringList, script);
        QFETCH(QStringList, units);
        QFETCH(QStringList, expected);
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        db::Connection& c = desk.conn();
        // Set for every case, because the expected figures count on them: prices by the dozen,
        // HideDate days left out, and a separate price for level 2.
        desk.setFlag(flagpos::PriceUnit, '1');
        desk.setFlag(flagpos::SkipHolidays, '1');
        desk.setFlag(flagpos::MultiPrice, '1');
        desk.order(QStringLiteral("D1"));
        for (const QString& step : script) {
            const QStringList w = step.split(u' ');
            // The step names the level before the pieces, while the INSERT takes the pieces first,
            // so w[6] is bound ahead of w[5]. The day is added to 1 December as an offset less
            // one, which lets a number above 31 run into the next month.
            if (w[0] == u"SH")
                c.exec(QStringLiteral("INSERT INTO W%1 (PiHao, DWFLCode, BiaoZhi, ZhaHao, GongXu, "
                                      "ShuLiang, JiaGeFlag, RiQi, RuFeiRen) "
                                      "VALUES ('b', ?, 'SH', ?, ?, ?, ?, ?, 'Admin')")
                           .arg(desk.head(w[2])),
                       {w[1], w[3].toInt(), w[4].toInt(), w[7 - 1], w[5].toInt(),
                        QDate(2026, 12, 1).addDays(w[7].toInt() - 1)});
            else if (w[0] == u"unit")
                desk.unit(w[1], w[2], QStringLiteral(" "));
            else if (w[0] == u"order")
                desk.order(w[1]);
            else if (w[0] == u"captured")
                c.exec(QStringLiteral("UPDATE DINGDAN SET KaiShiRiQi = '2026-01-01', JieShuRiQi = "
                                      "'2026-01-31' WHERE DingDanHao = ?"),
                       {w[1]});
            else if (w[0] == u"plain") {
                // Created through OrderStore alone instead of desk.order(), to get an order that
                // the report has to pass over.
                OrderFields f;
                f.number = w[1];
                f.style = QStringLiteral("K1");
                OrderStore(c).create(f, OrderSaveOptions{}, desk.author());
            } else if (w[0] == u"drop-w")
                c.exec(QStringLiteral("DROP TABLE W") + desk.head(w[1]));
            else if (w[0] == u"holiday")
                c.exec(QStringLiteral("INSERT INTO HideDate (RiQi) VALUES (?)"),
                       {QDate(2026, 12, w[1].toInt())});
        }
        TFshrbb r(desk.context);
        r.show();
        r.KSRQ->setDate(QDate(2026, 12, 1));
        r.JSRQ->setDate(QDate(2026, 12, 31));
        r.fillUnitList(units);
        r.runUnitReport();
        // A case that expects a message must also leave the table empty; there are no rows to
        // compare, so it ends here.
        if (expected.first().startsWith(u'#')) {
            QCOMPARE(desk.ui.lastMessage(),
                     QStringLiteral("Asterisk: 该日期范围没有入菲信息") + expected.first());
            QVERIFY(r.model->table().isEmpty());
            return;
        }
        QCOMPARE(shown(r.model->table()), expected);
        QCOMPARE(r.model->headerData(20, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("元/打"));
    }

    void printing_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Two units on the screen, their variables, and the built-in template printed to a PDF.
    void printing() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        db::Connection& c = desk.conn();
        outsourcing::registerWindows(windows());
        const QString head = desk.order(QStringLiteral("D1"));
        // Bundles 1 and 2 go to unit 00001 on the 11th and 12th, bundle 3 to 00002 on the 13th.
        for (int n = 1; n <= 3; ++n)
            c.exec(
                QStringLiteral("INSERT INTO W%1 (PiHao, DWFLCode, BiaoZhi, ZhaHao, GongXu, "
                               "ShuLiang, JiaGeFlag, RiQi) VALUES ('b', ?, 'SH', ?, 5, 24, 1, ?)")
                    .arg(head),
                {n == 3 ? "00002" : "00001", n, QDate(2026, 12, 10 + n)});
        TFshrbb r(desk.context);
        r.show();
        QCOMPARE(r.formLayout().key(), QStringLiteral("收货日报表_Marsalo"));
        r.KSRQ->setDate(QDate(2026, 12, 1));
        r.JSRQ->setDate(QDate(2026, 12, 31));
        r.fillUnitList({"00001", "00002"});
        r.runUnitReport();
        const report::DataSets data = r.printData(TFshrbb::kPrintCode, PrintAction::Print, {});
        // Three lines and two subtotals make 5; the closing total of the table is not a record of
        // this dataset. Records count from 0, so the first unit has its lines at 0 and 1 and its
        // subtotal at 2.
        QCOMPARE(data.count(QStringLiteral("RowDataset")), 5);  // lines and subtotals
        report::Records at;
        at.set(QStringLiteral("RowDataset"), 2);  // the first unit's subtotal
        QCOMPARE(r.printValue(QStringLiteral("单位0"), at).toString(), QStringLiteral("00001"));
        QCOMPARE(r.printValue(QStringLiteral("行号"), at).toString(), QStringLiteral("合计"));
        at.set(QStringLiteral("RowDataset"), 0);
        QCOMPARE(r.printValue(QStringLiteral("单位1"), at).toString(), QStringLiteral("甲厂"));
        QCOMPARE(r.printValue(QStringLiteral("工序名称"), at).toString(), QStringLiteral("工序5"));
        // Process 5 has no float here, so the value prints as empty text and not as a zero.
        QCOMPARE(r.printValue(QStringLiteral("浮动比例"), at).toString(), QString());
        test::screenshot(r, QStringLiteral("收货日报表"));

        QDir().mkpath(paths::reportDir());
        const QString file = builtInTemplateFile(paths::reportDir(), QStringLiteral("收货日报表"));
        // QFile::copy() does not overwrite, so an existing template has to go first. The directory
        // must exist before the copy, and the copy must be in place before seed() reads the
        // directory.
        QFile::remove(file);
        QVERIFY(QFile::copy(test::sourceDir() + QStringLiteral("/report/收货日报表.qrt"), file));
        TemplateStore(c).seed(paths::reportDir());
        const QString pdf = tdb.dir() + QStringLiteral("/shrbb.pdf");
        // Stands in for the printer dialog: it turns the job into a PDF and returns true to let
        // printing go on. The lambda refers to the local pdf, so it must be taken out again before
        // this function ends.
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        {
            TFPrint dlg(&r, TFshrbb::kPrintCode, &r);
            dlg.show();
            dlg.KSDYClick();
        }
        report::setPrinterChooser(nullptr);
        const QString text = pdfText(pdf);
        // On failure the whole extracted text is printed, which shows whether a word is missing or
        // pdftotext did not run.
        for (const char* expected : {"收货日报表", "甲厂", "乙厂", "工序5", "2026-12-11", "合计"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
        if (!qEnvironmentVariableIsEmpty("QUILLON_SCREENSHOT_DIR"))
            QFile::copy(pdf, qEnvironmentVariable("QUILLON_SCREENSHOT_DIR") +
                                 QStringLiteral("/收货日报表.pdf"));
    }
};

// The class declares Q_OBJECT in a .cpp file, so the .moc include below is needed for its
// meta-object.
QUILLON_TEST(ReceivingReportTest);
#include "tst_receivingreport.moc"
