#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "admin/admin.h"
#include "admin/operationlog.h"
#include "admin/tfczrz.h"
#include "admin/tfjjpz.h"
#include "admin/tfqxpz.h"
#include "admin/tfxgmm.h"
#include "admin/tfxtpz.h"
#include "adminfixture.h"
#include "platform/core/apppaths.h"
#include "platform/report/painter.h"
#include "platform/xlsx/workbookreader.h"
#include "printing/printdispatch.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/flags.h"
#include "shell/password.h"
#include "shell/permissions.h"
#include "shell/windowregistry.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Passing - as the output file sends the text to standard output, and -layout keeps the page
// arrangement, so the order of strings in the result can be compared with their order on paper. A
// failure yields a marker text instead of an empty string, which then appears in the failing
// check's message.
QString pdfText(const QString& pdf) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // waitForFinished is also false when the program could not be started, so a machine without
    // pdftotext ends up here too.
    if (!text.waitForFinished() || text.exitCode() != 0)
        return QStringLiteral("(pdftotext failed)");
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Logs in as `user` with the given rights ('1' at each position) and loads the flags.
void logIn(const QString& user, std::initializer_list<int> granted) {
    state().setCurrentUser(user);
    // Rights are numbered from 1 while the string is indexed from 0, hence p - 1 below:
    // logIn(user, {5}) sets index 4. Building the string anew drops rights left over from an
    // earlier test.
    state().UserPermission = QString(kPermissionLength, QLatin1Char('0'));
    for (int p : granted)
        state().UserPermission[p - 1] = QLatin1Char('1');
    // QVERIFY returns from the function it stands in. A failure here is recorded, but by default
    // the calling test goes on with its next line.
    QVERIFY(LoadConfiguredFlags());
}

// Taken afresh for each window, so changes made by the fixture and by logIn have to come before
// the call.
WindowContext context() {
    return WindowContext::current();
}

// Saves a picture of the window when QUILLON_SCREENSHOT_DIR names a folder.
void screenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // Reached only when pictures are wanted. A test that depends on a visible window must call
    // show itself, since without the variable this helper returns before showing anything.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QDir().mkpath(dir);
    QVERIFY(w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

}  // namespace

// Holds no members: each test builds its own database and fixture. What the tests do share is
// process-wide, such as state(), the program directory and the printer chooser, so a test that
// changes these must set or restore them itself. Qt Test calls each _data slot first and then runs
// the test of the same name once per row.
class AdminWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs the engine rows twice, once for each value of addOrderRight, so both outcomes for
    // ToolButton4 are covered on the same engines.
    void settingsRules_data() {
        QTest::addColumn<bool>("addOrderRight");
        test::addEngineColumn();
        test::newEngineRows("with right 5") << true;
        test::newEngineRows("without right 5") << false;
    }
    // The rules act on the main window at once; ToolButton4 comes back only with right 5.
    void settingsRules() {
        QFETCH(bool, addOrderRight);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        (void)StoreFlagPositions(fx.conn(), {{flagpos::StyleFirst, QChar(u'0')},
                                             {flagpos::QuickCutNumbering, QChar(u'1')}});
        // logIn loads the flags into memory, so the two positions stored above have to be written
        // first. Both arms name the list type because a bare braced list cannot be an operand of
        // the conditional operator.
        logIn(QStringLiteral("Admin"),
              addOrderRight ? std::initializer_list<int>{5} : std::initializer_list<int>{});
        TFxtpz w(context());
        // Nothing has been clicked yet: these three checks show that constructing the window
        // already applies the rules to the stored flags.
        QVERIFY(!w.ZH0->isEnabled());
        QVERIFY(w.ZH1->isChecked());
        QVERIFY(fx.host.hidden.contains(QStringLiteral("B52")));
        w.ZC1->click();
        QVERIFY(w.ZH0->isEnabled());
        QVERIFY(fx.host.shown.contains(QStringLiteral("B53")));
        // Ticked so that the click on ZH0 has something to clear; otherwise the unchecked state
        // below would prove nothing.
        w.DDMX->setChecked(true);
        // Emptied so that the later search for ToolButton4 sees only what was shown from here on.
        // The hidden list is not emptied, which is why its last entry is checked instead.
        fx.host.shown.clear();
        w.ZH0->click();
        QVERIFY(!w.DDMX->isChecked());
        QVERIFY(!w.DDMX->isEnabled());
        QCOMPARE(fx.host.hidden.last(), QStringLiteral("ToolButton4"));
        w.ZH1->click();
        QVERIFY(w.DDMX->isEnabled());
        QCOMPARE(fx.host.shown.contains(QStringLiteral("ToolButton4")), addOrderRight);
        screenshot(w, QStringLiteral("系统配置"));
        // Leaving without saving keeps the effects and writes nothing.
        const QString before = test::storedFlags(fx.conn());
        w.TC->click();
        QCOMPARE(test::storedFlags(fx.conn()), before);
    }

    void settingsUnchanged_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A fresh account set's settings are ones the window can show: opening it and pressing
    // 保存 without a change leaves CONF as it was, byte for byte, and 新增订单 where it was.
    void settingsUnchanged() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(QStringLiteral("Admin"), {5});
        const QString before = test::storedFlags(fx.conn());
        TFxtpz w(context());
        w.show();
        w.BC->click();
        // A QDialog's result starts as Rejected, so Accepted shows that the click on BC went
        // through and closed the window.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(test::storedFlags(fx.conn()), before);
        // The list covers the window's construction as well as the save, so hiding the button at
        // either moment fails the test.
        QVERIFY2(!fx.host.hidden.contains(QStringLiteral("ToolButton4")),
                 qPrintable(fx.host.hidden.join(' ')));
    }

    void settingsSave_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A save writes the owned positions and gives them to memory after commit; a failed one
    // leaves both CONF and memory and keeps the window open.
    void settingsSave() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(QStringLiteral("Admin"), {5});
        {
            // The block destroys the first window before the failing half starts, so the second
            // one is built from the saved flags.
            TFxtpz w(context());
            w.BJWT->setText(QStringLiteral("7"));
            w.ZDBFTS->setText(QStringLiteral("3"));
            w.ZC1->click();
            w.BC->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
            const QString stored = test::storedFlags(fx.conn());
            // The first three characters hold both numbers: 3 from ZDBFTS, then 7 from BJWT padded
            // to 07, giving 307.
            QCOMPARE(stored.left(3), QStringLiteral("307"));
            // The flagpos constants count from 1, so one is subtracted to index the string.
            QCOMPARE(stored.at(flagpos::StyleFirst - 1), QChar(u'1'));
            QCOMPARE(state().ConfiguredFlags, stored);
        }
        // Without the log table the save cannot complete, which provokes the failure for the
        // second half. The expected values are read after this and before the edit.
        fx.conn().exec(QStringLiteral("DROP TABLE CaZuLog"));
        const QString memory = state().ConfiguredFlags;
        const QString stored = test::storedFlags(fx.conn());
        TFxtpz w(context());
        w.BJWT->setText(QStringLiteral("55"));
        // The window must be visible beforehand, or the isVisible check after the click could not
        // tell a refused save from a closed window.
        w.show();
        w.BC->click();
        QVERIFY(w.isVisible());
        QCOMPARE(state().ConfiguredFlags, memory);
        QCOMPARE(test::storedFlags(fx.conn()), stored);
        // The count spans both halves: one message for the failed save and none for the successful
        // one.
        QCOMPARE(fx.ui.shown.size(), 1);
    }

    void holidays_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void holidays() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(QStringLiteral("Admin"), {});
        TFjjpz w(context());
        QCOMPARE(w.StringGrid1->rowCount(), 7);
        w.QYYCF->setChecked(true);
        w.weeks[0]->setCurrentIndex(1);  // 星期日
        // One-digit months and days are accepted as input. The entry in row 3 has the right shape
        // but names a day that does not exist, so it is the one refused.
        w.StringGrid1->item(0, 1)->setText(QStringLiteral("2024-10-1"));
        w.StringGrid1->item(3, 1)->setText(QStringLiteral("2024-02-30"));
        w.QD->click();
        QCOMPARE(
            fx.ui.lastMessage(),
            QStringLiteral("Asterisk: 【2024-02-30】不是有效日期，日期格式应为【####-##-##】"));
        // The refusal moves the grid to the offending row, so the user lands on the date to
        // correct.
        QCOMPARE(w.StringGrid1->currentRow(), 3);
        // One bad date stops the whole save: the weekday chosen above is valid, yet it is not
        // written either.
        QCOMPARE(fx.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM HideWeek")).toInt(), 0);
        w.StringGrid1->item(3, 1)->setText(QStringLiteral("2024-2-29"));
        w.QD->click();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 保存成功"));
        QCOMPARE(state().ConfiguredFlags.at(flagpos::SkipHolidays - 1), QChar(u'1'));
        // Only the last character of 星期日 is stored; the reopened window turns it back into the
        // full name.
        QCOMPARE(fx.conn().scalar(QStringLiteral("SELECT Week FROM HideWeek")).toString(),
                 QStringLiteral("日"));
        TFjjpz again(context());
        // Dates come back sorted, padded and without gaps: 2024-2-29 was typed in row 3 and
        // 2024-10-1 in row 0, yet row 0 now shows 2024-02-29.
        QCOMPARE(again.StringGrid1->item(0, 1)->text(), QStringLiteral("2024-02-29"));
        QCOMPARE(again.weeks[0]->currentText(), QStringLiteral("星期日"));
        screenshot(again, QStringLiteral("节假配置"));
    }

    void permissions_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Adding, ticking and closing; a cancelled password prompt changes nothing.
    void permissions() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(QStringLiteral("Admin"), {});
        TFqxpz w(context());
        // The one account present at the start is an advanced one, and while it is selected it can
        // be neither deleted nor have its rights changed in bulk.
        QCOMPARE(w.UserGrid->item(0, 4)->text(), QStringLiteral("高级"));
        QVERIFY(!w.SC->isEnabled());
        QVERIFY(!w.selectAll[0]->isEnabled());
        QCOMPARE(w.pages[2]->rowCount(), 15);
        // ZJ asks twice. The first answer becomes YongHuMing, the name the queries below look for.
        fx.ui.inputAnswers << QStringLiteral("张三") << QStringLiteral("张三丰");
        w.ZJ->click();
        QCOMPARE(w.UserGrid->rowCount(), 2);
        QCOMPARE(w.currentAccount(), 1);
        QVERIFY(w.SC->isEnabled());
        // clickTick counts pages from 1 and rows from 0, while the pages array counts from 0:
        // clickTick(3, 4) marks pages[2] at row 4.
        w.clickTick(1, 4);  // 新增订单
        w.clickTick(3, 4);  // 条码入菲
        QCOMPARE(w.pages[2]->item(4, 2)->text(), QStringLiteral("√"));
        // A null answer stands for a cancelled prompt. Only one is queued because the cancel ends
        // the dialogue before the repeat is asked for.
        fx.ui.inputAnswers << std::nullopt;
        w.XGMMClick();
        QVERIFY(fx.conn()
                    .scalar(QStringLiteral("SELECT MiMa FROM KOULING WHERE YongHuMing = '张三'"))
                    .toString()
                    .isEmpty());
        fx.ui.inputAnswers << QStringLiteral("pw") << QStringLiteral("pw");
        w.XGMMClick();
        // The grid shows ten asterisks for the two-character password, so the mask does not give
        // away its length.
        QCOMPARE(w.UserGrid->item(1, 3)->text(), QStringLiteral("**********"));
        QCOMPARE(w.pages[0]->item(4, 2)->text(), QStringLiteral("√"));  // ticks kept
        screenshot(w, QStringLiteral("权限配置"));
        w.TC->click();
        const QString stored =
            fx.conn()
                .scalar(QStringLiteral("SELECT Permission FROM KOULING WHERE YongHuMing = '张三'"))
                .toString();
        QCOMPARE(forbiddenCommands(stored).contains(QStringLiteral("B05")), false);
        QCOMPARE(forbiddenCommands(stored).contains(QStringLiteral("B105")), false);
        // Exactly two rights are set, matching the two ticks: page 1 row 4 for B05 and page 3 row
        // 4 for B105. Changing the password in between added and removed none.
        QCOMPARE(stored.count(QLatin1Char('1')), 2);
        QVERIFY(CheckPassword(
            QStringLiteral("pw"),
            fx.conn()
                .scalar(QStringLiteral("SELECT MiMa FROM KOULING WHERE YongHuMing = '张三'"))
                .toString()));
    }

    void ownPassword_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void ownPassword() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        // Only the name is filled in, so the account has no password of its own before the window
        // sets one.
        fx.conn().exec(QStringLiteral("INSERT INTO KOULING (YongHuMing) VALUES ('张三')"));
        logIn(QStringLiteral("张三"), {});
        TFxgmm w(context());
        screenshot(w, QStringLiteral("修改密码"));
        w.XMM->setText(QStringLiteral("a"));
        w.QRMM->setText(QStringLiteral("b"));
        w.QD->click();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 两次密码不一致"));
        // Only the repeat is corrected; the refused attempt left the window open with XMM still
        // holding its text.
        w.QRMM->setText(QStringLiteral("a"));
        w.QD->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(CheckPassword(
            QStringLiteral("a"),
            fx.conn()
                .scalar(QStringLiteral("SELECT MiMa FROM KOULING WHERE YongHuMing = '张三'"))
                .toString()));
    }

    void logViewer_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The builder writes the filter text, the query fills the grid, a text that does not parse
    // is refused and the grid keeps its rows.
    void logViewer() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(QStringLiteral("Admin"), {});
        // The entries sit on the edges of a one-day range: 08:00:00 and 23:59:59 fall inside,
        // 00:00:00 of the next day falls outside. With both dates set to the 17th, two of the
        // three are found, so the end date counts in full.
        const QDate day(2026, 12, 17);
        test::addLogEntry(fx.conn(), QDateTime(day, QTime(8, 0)), QStringLiteral("张三"),
                          QStringLiteral("增加"));
        test::addLogEntry(fx.conn(), QDateTime(day, QTime(23, 59, 59)), QStringLiteral("李四"));
        test::addLogEntry(fx.conn(), QDateTime(day.addDays(1), QTime(0, 0)),
                          QStringLiteral("张三"));
        TFczrz w(context());
        w.KSRQ->setDate(day);
        w.JSRQ->setDate(day);
        w.CX->click();
        QCOMPARE(w.model->rows().size(), 2);
        QCOMPARE(w.model->text(1, 11), QStringLiteral("2026-12-17 23:59:59"));
        w.ZD->setCurrentText(QStringLiteral("操作员"));
        w.ZHI->setText(QStringLiteral("张三"));
        w.ZJTJ->click();
        QCOMPARE(w.TJ->toPlainText(), QStringLiteral("并且 {操作员}=[张三] "));
        w.CX->click();
        // The condition is added to the date range: of the two rows of that day only the one by 张三
        // is left, and the entry by the same user on the next day stays out.
        QCOMPARE(w.model->rows().size(), 1);
        QCOMPARE(w.model->text(0, 5), QStringLiteral("增加"));
        screenshot(w, QStringLiteral("操作日志"));
        w.TJ->setPlainText(QStringLiteral("并且 {操作员}!=[张三]"));
        w.CX->click();
        QCOMPARE(fx.ui.lastMessage(),
                 QStringLiteral("Asterisk: 筛选条件格式不正确：并且 {操作员}!=[张三]"));
        QCOMPARE(w.model->rows().size(), 1);
        w.QKTJ->click();
        QVERIFY(w.TJ->toPlainText().isEmpty());
        // Clearing the log asks for confirmation, so the yes has to be queued before the click.
        fx.ui.promptAnswers << true;
        w.QKRZ->click();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 清空成功"));
        // The test added three entries itself and four rows are there after the clear, so clearing
        // does not simply empty the table.
        QCOMPARE(fx.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM CaZuLog")).toInt(), 4);
    }

    void logColumnMenu_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The caption row's menu over the log view: an entry per column 1-11, hiding and showing
    // written to the layout row at once, and the entries of hidden columns offered on reopening.
    void logColumnMenu() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        logIn(QStringLiteral("Admin"), {});
        // Finds a menu entry by its object name, SG__ plus the column number, and gives null when
        // that column has none.
        const auto entry = [](TFczrz& w, int n) {
            return w.formLayout().columnMenu()->findChild<QAction*>(
                QStringLiteral("SG__%1").arg(n));
        };
        // Reads the database at each call, so a check sees what has been written so far and not
        // what the window holds.
        const auto stored = [] {
            return dm().layout()->readLayout(QStringLiteral("操作日志")).value_or(db::LayoutRow{});
        };
        {
            TFczrz w(context());
            w.show();
            QVERIFY(!entry(w, 0));
            // An entry exists for each of these columns but is visible only while its column is
            // hidden. logFields counts from 0 and has no row number, so column n takes its caption
            // from n - 1.
            for (int n = 1; n <= 11; ++n) {
                QVERIFY(entry(w, n));
                QCOMPARE(entry(w, n)->text(), logFields().at(n - 1).caption);
                QVERIFY(!entry(w, n)->isVisible());
            }
            // HideColumn acts on the current cell's column, so the cell is chosen before the
            // action is triggered.
            w.Grid->setCurrentIndex(w.model->index(0, 2));
            w.formLayout()
                .columnMenu()
                ->findChild<QAction*>(QStringLiteral("HideColumn"))
                ->trigger();
            QVERIFY(w.Grid->isColumnHidden(2));
            QVERIFY(entry(w, 2)->isVisible());
            // A hidden column is stored as width 0.
            QCOMPARE(stored().a.value(2), 0);
            w.formLayout().hideColumn(7);
            // 行号 has no entry and stays.
            w.Grid->setCurrentIndex(w.model->index(0, 0));
            w.formLayout()
                .columnMenu()
                ->findChild<QAction*>(QStringLiteral("HideColumn"))
                ->trigger();
            QVERIFY(!w.Grid->isColumnHidden(0));
            // Choosing the entry of a hidden column shows it again, at width 90 here, and stores
            // that width at once.
            entry(w, 7)->trigger();
            QVERIFY(!w.Grid->isColumnHidden(7));
            QCOMPARE(w.Grid->columnWidth(7), 90);
            QCOMPARE(stored().a.value(7), 90);
            // Unlike hiding, a changed width is checked only after the window has closed, so
            // reject has to come before the stored 133 is read.
            w.Grid->setColumnWidth(4, 133);
            w.reject();
        }
        QCOMPARE(stored().a.value(4), 133);
        TFczrz w(context());
        w.show();
        QVERIFY(w.Grid->isColumnHidden(2));
        QVERIFY(entry(w, 2)->isVisible());
        QCOMPARE(w.Grid->columnWidth(4), 133);
        // Column 4 was resized and not hidden, so its entry stays out of the menu.
        QVERIFY(!entry(w, 4)->isVisible());
        w.reject();
    }

    void logPrintAndExport_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The shipped template printed through the print dialog over the result rows, and the
    // dialog's export writing the window's sheet.
    void logPrintAndExport() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        paths::setProgramDir(tdb.dir());
        // Runs on every way out, including the early return of a failed check. The chooser set
        // below refers to the local pdf and must not stay installed after the test.
        const auto restoreDir = qScopeGuard([] {
            paths::setProgramDir({});
            report::setPrinterChooser(nullptr);
        });
        QDir().mkpath(paths::reportDir());
        // QFile::copy does not create folders and fails if the target exists, so the report folder
        // is made first, inside the fresh temporary directory.
        QVERIFY(QFile::copy(test::sourceDir() + QStringLiteral("/report/操作日志.qrt"),
                            builtInTemplateFile(paths::reportDir(), QStringLiteral("操作日志"))));
        QCOMPARE(TemplateStore(dm().db()).seed(paths::reportDir()).inserted,
                 QStringList{QStringLiteral("操作日志")});
        admin::registerWindows(windows());
        logIn(QStringLiteral("Admin"), {});
        const QDate day(2026, 12, 17);
        test::addLogEntry(fx.conn(), QDateTime(day, QTime(8, 0)), QStringLiteral("张三"),
                          QStringLiteral("增加"));
        test::addLogEntry(fx.conn(), QDateTime(day, QTime(9, 30, 5)), QStringLiteral("李四"),
                          QStringLiteral("删除"));
        TFczrz w(context());
        w.KSRQ->setDate(day);
        w.JSRQ->setDate(day);
        w.CX->click();
        QCOMPARE(w.model->rows().size(), 2);
        // Joins three columns of the second row with spaces; the exported sheet below holds the
        // same three at positions 3 to 5.
        QCOMPARE(w.contentText(1), QStringLiteral("系统管理 测试 删除"));

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("log.pdf"));
        // Takes the place of the printer dialog: the job goes to a PDF file whose text can be read
        // back, and true lets the printing proceed.
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        TFPrint dlg(&w, TFczrz::kPrintCode);
        dlg.show();
        QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("操作日志"));
        dlg.KSDYClick();
        const QString printed = pdfText(pdf);
        for (const QString& part :
             {QStringLiteral("日期范围：从2026-12-17到2026-12-17"),
              QStringLiteral("系统管理 测试 增加"), QStringLiteral("2026-12-17 08:00:00"),
              QStringLiteral("系统管理 测试 删除"), QStringLiteral("2026-12-17 09:30:05"),
              QStringLiteral("打印人：Admin"), QStringLiteral("第1页 共1页")})
            QVERIFY2(printed.contains(part), qPrintable(part + QStringLiteral("\n") + printed));
        // The title and the range stand above the captions.
        QVERIFY2(
            printed.indexOf(QStringLiteral("日期范围")) < printed.indexOf(QStringLiteral("行号")),
            qPrintable(printed));

        // An empty result prints the title and no data row.
        w.KSRQ->setDate(day.addDays(1));
        w.JSRQ->setDate(day.addDays(1));
        w.CX->click();
        // The grid keeps one blank row when nothing is found, so rowCount is 1 while rows() would
        // be empty. Counts of results elsewhere use rows() for this reason.
        QCOMPARE(w.model->rowCount(), 1);
        // Without this, a print that wrote nothing would leave the earlier PDF in place to be read
        // as the new one.
        QFile::remove(pdf);
        dlg.KSDYClick();
        const QString empty = pdfText(pdf);
        QVERIFY2(empty.contains(QStringLiteral("从2026-12-18到2026-12-18")) &&
                     !empty.contains(QStringLiteral("系统管理")),
                 qPrintable(empty));

        // The export takes the rows the window currently holds, so the query for the 17th is run
        // again after the empty one.
        w.KSRQ->setDate(day);
        w.JSRQ->setDate(day);
        w.CX->click();
        const QString book = out.filePath(QStringLiteral("导出"));
        // The answer has no extension; the export adds .xlsx, as the opened file's name shows.
        fx.ui.fileAnswers << book;
        dlg.DCExcelClick();
        QCOMPARE(fx.ui.openedFiles, QStringList{book + QStringLiteral(".xlsx")});
        const xlsx::Grid sheet = xlsx::readFirstSheet(book + QStringLiteral(".xlsx"));
        // Five rows: title, date range, captions and the two entries. The second entry is
        // therefore at index 4, with its row number in column 0 and the server time in column 11.
        QCOMPARE(sheet.size(), 5);
        QCOMPARE(sheet.at(0).at(0), QStringLiteral("操作日志"));
        QCOMPARE(sheet.at(1).at(1), QStringLiteral("开始日期2026-12-17结束日期2026-12-17"));
        QCOMPARE(sheet.at(2).mid(0, 3),
                 (QStringList{QStringLiteral("行号"), QStringLiteral("操作员"),
                              QStringLiteral("计算机名")}));
        QCOMPARE(sheet.at(2).at(11), QStringLiteral("服务器时间"));
        QCOMPARE(sheet.at(4).mid(0, 6),
                 (QStringList{QStringLiteral("2"), QStringLiteral("李四"), QStringLiteral("PC1"),
                              QStringLiteral("系统管理"), QStringLiteral("测试"),
                              QStringLiteral("删除")}));
        QCOMPARE(sheet.at(4).at(11), QStringLiteral("2026-12-17 09:30:05"));
    }
};

// The class is defined in a source file and uses Q_OBJECT, so the generated moc file has to be
// included after it for the program to link.
QUILLON_TEST(AdminWindowsTest);
#include "tst_windows.moc"
