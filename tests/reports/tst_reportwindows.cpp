#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/core/apppaths.h"
#include "platform/report/painter.h"
#include "platform/xlsx/workbookreader.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "reports/reports.h"
#include "reports/tfzygzb.h"
#include "reports/tfzyjftj.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/flags.h"
#include "shell/windowregistry.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"
#include "wagefixture.h"
#include "windowkit.h"

using namespace quillon;

namespace {

const QDate kStart(2026, 3, 1);
const QDate kEnd(2026, 3, 31);

// A small floor in March: two departments, three workers, a style of two processes (one with
// a size ratio), one order with tickets and quantity rows, and time work.
void fillMarch(db::Connection& c) {
    test::WageData d{c};
    d.department(1, QStringLiteral("裁床组"), 1);
    d.department(2, QStringLiteral("车缝一组"), 2);
    d.employee(QStringLiteral("A01"), QStringLiteral("张三"), 2);
    d.employee(QStringLiteral("A02"), QStringLiteral("李四"), 2);
    d.employee(QStringLiteral("C01"), QStringLiteral("王五"), 1);
    d.process(QStringLiteral("K100"), 1, QStringLiteral("0.50"));
    d.process(QStringLiteral("K100"), 2, QStringLiteral("1.20"), 1, QStringLiteral("10"));
    d.ratio(QStringLiteral("K100"), 2, QStringLiteral("XL"), QStringLiteral("1.5"));
    const QString h = d.order(QStringLiteral("D2603"), QStringLiteral("K100"), kStart, kEnd);
    d.bundle(h, 1, QStringLiteral("M"), 20);
    d.bundle(h, 2, QStringLiteral("XL"), 10);
    const QDate day(2026, 3, 5);
    d.ticket(h, QStringLiteral("A01"), 1, 1, QStringLiteral("20"), 1, day);             // 10
    d.ticket(h, QStringLiteral("A01"), 2, 2, QStringLiteral("10"), 1, day);             // 19.8
    d.ticket(h, QStringLiteral("A02"), 1, 2, QStringLiteral("20"), 1, day.addDays(1));  // 26.4
    d.ticket(h, QStringLiteral("A02"), QVariant(), -1, QStringLiteral("4"), 1, day);    // 2
    d.process(timeWorkOrder(), 1, QStringLiteral("18"));
    const QString t = d.order(timeWorkOrder(), timeWorkOrder(), kStart, kEnd);
    d.ticket(t, QStringLiteral("C01"), QVariant(), 1, QStringLiteral("8"), 1, day);  // 144
}

int rowOf(const TFzygzb& w, const QString& gongHao) {
    for (int r = 0; r < w.table().size(); ++r)
        if (w.table().rows[r][wagecol::GongHao] == gongHao)
            return r;
    return -1;
}

}  // namespace

class ReportWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wageSheet_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A new user's path: add "三月", compute March, type a deduction, save, reopen, filter,
    // rename a column, print and export.
    void wageSheet() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        paths::setProgramDir(tdb.dir());
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("wages.pdf"));
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        const auto restore = qScopeGuard([] {
            paths::setProgramDir({});
            report::setPrinterChooser(nullptr);
        });
        test::installTemplates({QStringLiteral("职员工资表"), QStringLiteral("职员交菲统计")});
        reports::registerWindows(windows());
        state().setCurrentUser(QStringLiteral("Admin"));
        state().setWorkingDate(QStringLiteral("2026-03-20"));
        QVERIFY(LoadConfiguredFlags());
        fillMarch(fx.conn());

        {
            TFzygzb w(WindowContext::current());
            w.show();
            QCOMPARE(w.ListBox1->count(), 0);
            w.GXClick();
            w.Group_QDClick();
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 请先选择【工资表名】,再更新"));
            w.Group_QXClick();
            w.XZ->click();
            QCOMPARE(w.boxMode(), TFzygzb::BoxMode::Add);
            QVERIFY(!w.BC->isEnabled());
            w.Group_QDClick();
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 【工资表名】不能为空"));
            w.Group_GZBM->setText(QStringLiteral("三月"));
            w.Group_QDClick();
            QCOMPARE(w.boxMode(), TFzygzb::BoxMode::Closed);
            QCOMPARE(w.currentSheet(), QStringLiteral("三月"));

            w.GXClick();
            QCOMPARE(w.Group_KSRQ->date(), kStart);  // the working date's month
            QCOMPARE(w.Group_JSRQ->date(), kEnd);
            w.Group_QDClick();
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 更新件工_时工成功"));
            QCOMPARE(w.KSRQ->text(), QStringLiteral("2026-03-01"));
            // 张三 by hand: 20 × 0.50 + 10 × 1.20 × 1.10 × 1.5 = 29.80.
            const int a01 = rowOf(w, QStringLiteral("A01"));
            QCOMPARE(w.table().rows[a01][wagecol::Piece], QStringLiteral("29.8"));
            QCOMPARE(w.table().rows[rowOf(w, QStringLiteral("A02"))][wagecol::Piece],
                     QStringLiteral("28.4"));
            QCOMPARE(w.table().rows[rowOf(w, QStringLiteral("C01"))][wagecol::Time],
                     QStringLiteral("144"));
            QCOMPARE(w.Footer->item(0, wagecol::Net)->text(), QStringLiteral("202.2"));

            w.setCell(a01, wagecol::Minus0, QStringLiteral("5.5"));
            QCOMPARE(w.table().rows[a01][wagecol::Net], QStringLiteral("24.3"));
            QCOMPARE(w.Footer->item(0, wagecol::Net)->text(), QStringLiteral("196.7"));
            w.setCell(a01, wagecol::Minus0 + 1, QStringLiteral("1-2"));
            w.BCClick();
            QVERIFY2(fx.ui.lastMessage().contains(QStringLiteral("扣除1")),
                     qPrintable(fx.ui.lastMessage()));
            w.setCell(a01, wagecol::Minus0 + 1, QString());
            w.BCClick();
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 保存成功"));

            // The print variables, the piece wage and 扣除0 among them.
            report::Records at;
            at.set(QStringLiteral("RowDataset"), a01);
            QCOMPARE(w.printValue(QStringLiteral("增加0"), at).toString(), QStringLiteral("29.8"));
            QCOMPARE(w.printValue(QStringLiteral("扣除0"), at).toString(), QStringLiteral("5.5"));
            QCOMPARE(w.printValue(QStringLiteral("@增加1"), at).toString(),
                     QStringLiteral("时工工资"));
            QCOMPARE(w.printValue(QStringLiteral("部门"), at).toString(),
                     QStringLiteral("车缝一组"));
            test::screenshot(w, QStringLiteral("职员工资表"));
        }

        TFzygzb w(WindowContext::current());
        w.show();
        w.selectSheet(QStringLiteral("三月"));
        QCOMPARE(w.table().rows[rowOf(w, QStringLiteral("A01"))][wagecol::Minus0],
                 QStringLiteral("5.5"));
        w.BM->setCurrentText(QStringLiteral("裁床组"));
        QCOMPARE(w.table().size(), 3);  // 王五, the subtotal, the total
        w.BM->setCurrentIndex(0);

        w.N6Click(wagecol::Piece);
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 系统项目不能修改列名"));
        fx.ui.inputAnswers << QString(QStringLiteral("罚款"));
        w.N6Click(wagecol::Minus0);
        QCOMPARE(w.headers()[wagecol::Minus0], QStringLiteral("罚款"));

        TFPrint dlg(&w, TFzygzb::kPrintCode);
        dlg.show();
        QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("职员工资表"));
        dlg.KSDYClick();
        const QString printed = test::pdfText(pdf);
        for (const QString& part :
             {QStringLiteral("三月 职员工资表"), QStringLiteral("张三"), QStringLiteral("29.8"),
              QStringLiteral("罚款"), QStringLiteral("202.2")})
            QVERIFY2(printed.contains(part), qPrintable(part + QStringLiteral("\n") + printed));

        w.formLayout().hideColumn(wagecol::Job);
        const QString book = out.filePath(QStringLiteral("工资"));
        fx.ui.fileAnswers << book;
        dlg.DCExcelClick();
        QCOMPARE(fx.ui.proposedFiles.value(0).section(u'/', -1),
                 QStringLiteral("员工工资_导出.xlsx"));
        const xlsx::Grid sheet = xlsx::readFirstSheet(book + QStringLiteral(".xlsx"));
        QCOMPARE(sheet.at(0).at(0), QStringLiteral("员工工资"));
        QCOMPARE(sheet.at(1).mid(1, 2),
                 (QStringList{QStringLiteral("月份"), QStringLiteral("2026-03")}));
        QCOMPARE(sheet.at(2).mid(0, 5), (QStringList{QStringLiteral("行号"), QStringLiteral("工号"),
                                                     QStringLiteral("姓名"), QStringLiteral("部门"),
                                                     QStringLiteral("件工工资")}));
        QCOMPARE(sheet.at(2).value(17), QStringLiteral("罚款"));
        const int a01 = rowOf(w, QStringLiteral("A01"));
        QCOMPARE(sheet.at(3 + a01).mid(1, 4),
                 (QStringList{QStringLiteral("A01"), QStringLiteral("张三"),
                              QStringLiteral("车缝一组"), QStringLiteral("29.8")}));
        QCOMPARE(sheet.size(), 3 + w.table().size());
        QCOMPARE(sheet.last().at(0), QStringLiteral("合计"));
    }

    void sheetList_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The list's commands as a user meets them: add, search, rename with the lines, the
    // order kept by 保存排序, delete after the question.
    void sheetList() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        state().setCurrentUser(QStringLiteral("Admin"));
        TFzygzb w(WindowContext::current());
        w.show();
        for (const char* name : {"JAN", "FEB", "MAR"}) {
            w.GZ_TJClick();
            w.Group_GZBM->setText(QString::fromLatin1(name));
            w.Group_QDClick();
        }
        QCOMPARE(w.currentSheet(), QStringLiteral("MAR"));
        fx.conn().exec(
            QStringLiteral("INSERT INTO GongZi_MX (FLCode, GongHao, ADD3) "
                           "VALUES ('FEB', 'A1', 5)"));
        QTest::keyClicks(w.Edit1, QStringLiteral("fe"));
        QCOMPARE(w.Edit1->text(), QStringLiteral("FE"));
        QCOMPARE(w.currentSheet(), QStringLiteral("FEB"));
        QCOMPARE(w.table().rows[0][wagecol::Add0], QStringLiteral("5"));

        w.GZ_XGClick();
        QCOMPARE(w.Group_GZBM->text(), QStringLiteral("FEB"));
        w.Group_GZBM->setText(QStringLiteral("JAN"));
        w.Group_QDClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 【工资表名】已经存在"));
        QCOMPARE(w.boxMode(), TFzygzb::BoxMode::Rename);
        w.Group_GZBM->setText(QStringLiteral("二月"));
        w.Group_QDClick();
        QCOMPARE(w.boxMode(), TFzygzb::BoxMode::Closed);
        QCOMPARE(w.currentSheet(), QString());
        w.selectSheet(QStringLiteral("二月"));
        QCOMPARE(w.table().rows[0][wagecol::GongHao], QStringLiteral("A1"));

        // The last one dragged to the top, then stored.
        w.ListBox1->insertItem(0, w.ListBox1->takeItem(2));
        w.GZ_BCPXClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 保存排序成功"));
        TFzygzb again(WindowContext::current());
        again.show();
        QCOMPARE(again.ListBox1->item(0)->text(), QStringLiteral("MAR"));

        w.selectSheet(QStringLiteral("二月"));
        fx.ui.promptAnswers << false;
        w.GZ_SCClick();
        QCOMPARE(w.ListBox1->count(), 3);
        w.GZ_SCClick();
        QCOMPARE(
            fx.ui.lastMessage(),
            QStringLiteral("Question: 您确认要删除【二月】吗？删除后输入的工资数据将不能恢复。"));
        QCOMPARE(w.ListBox1->count(), 2);
        QCOMPARE(fx.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM GongZi_MX")).toInt(), 0);
    }

    void handIns_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void handIns() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        paths::setProgramDir(tdb.dir());
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("handins.pdf"));
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        const auto restore = qScopeGuard([] {
            paths::setProgramDir({});
            report::setPrinterChooser(nullptr);
        });
        test::installTemplates({QStringLiteral("职员工资表"), QStringLiteral("职员交菲统计")});
        reports::registerWindows(windows());
        state().setCurrentUser(QStringLiteral("Admin"));
        state().setWorkingDate(QStringLiteral("2026-03-20"));
        fillMarch(fx.conn());
        TFzyjftj w(WindowContext::current());
        w.show();
        QCOMPARE(w.model->columnCount(), 6);
        QCOMPARE(w.KSRQ->date(), kStart);
        w.JSRQ->setDate(QDate(2026, 3, 7));
        w.ShuaXin->click();
        QCOMPARE(w.model->columnCount(), 5 + 7 + 1);
        QCOMPARE(w.model->rowCount(), 3);
        QCOMPARE(w.model->text(0, 1), QStringLiteral("C01"));  // 裁床组 first
        QCOMPARE(w.model->text(0, 9), QStringLiteral("1--8"));
        QCOMPARE(w.model->text(1, 9), QStringLiteral("2--30"));
        QCOMPARE(w.model->text(1, 12), QStringLiteral("2--30"));
        test::screenshot(w, QStringLiteral("职员交菲统计"));

        TFPrint dlg(&w, TFzyjftj::kPrintCode);
        dlg.show();
        dlg.KSDYClick();
        const QString printed = test::pdfText(pdf) + fx.ui.shown.join(u'\n');
        for (const QString& part : {QStringLiteral("职员交菲统计"), QStringLiteral("03-05"),
                                    QStringLiteral("张三"), QStringLiteral("2--30")})
            QVERIFY2(printed.contains(part), qPrintable(part + QStringLiteral("\n") + printed));

        const QString book = out.filePath(QStringLiteral("交菲"));
        fx.ui.fileAnswers << book;
        dlg.DCExcelClick();
        QCOMPARE(fx.ui.proposedFiles.value(0).section(u'/', -1),
                 QStringLiteral("职员交菲统计_导出到Excel.xlsx"));
        const xlsx::Grid sheet = xlsx::readFirstSheet(book + QStringLiteral(".xlsx"));
        QCOMPARE(sheet.at(1).mid(1, 4),
                 (QStringList{QStringLiteral("开始日期"), QStringLiteral("2026-03-01"),
                              QStringLiteral("结束日期"), QStringLiteral("2026-03-07")}));
        QCOMPARE(sheet.at(2).at(5), QStringLiteral("03-01"));
        QCOMPARE(sheet.at(3).at(9), QStringLiteral("1--8"));
        QCOMPARE(sheet.size(), 6);
    }
};

QUILLON_TEST(ReportWindowsTest);

#include "tst_reportwindows.moc"
