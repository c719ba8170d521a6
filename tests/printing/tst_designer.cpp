/*
 * Tests editing, saving, copying, previewing and deleting print templates, and choosing a field in
 * the picker, against temporary databases. Fixture puts one ticket row into Report, and a
 * DesignSession opened on it hands out a Template that a test edits and passes back to save,
 * saveAs or preview; the row is then read back and compared. The dialog tests drive real windows
 * through runner hooks and queued answers, so hooks and answers must be in place before the click
 * that needs them. The hooks are global, which is why both classes reset them in cleanup. Picker
 * tests work on the layout file of the data module instead of Report.
 */
#include <QtTest>

#include <QComboBox>
#include <QListWidget>
#include <QMenuBar>
#include <thread>

#include "platform/core/apppaths.h"
#include "platform/db/layoutfile.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/templatefile.h"
#include "printing/printfields.h"
#include "printing/templatedesigner.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "printing/tfziduan.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// A file that cannot be opened gives an empty array, not a failure at this point; the Fixture row
// would then hold an empty ReportFile.
QByteArray shippedTicketBytes() {
    QFile f(test::sourceDir() + QStringLiteral("/report/打印菲票.qrt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An account set whose template table holds the built-in ticket template (Code 8).
class Fixture : public test::AccountSetFixture {
public:
    // The base class is built first, so conn() is ready for the insert. The program folder points
    // at the temporary folder, which keeps the working template file of a test away from the real
    // report folder.
    explicit Fixture(test::TempDatabase& tdb) : AccountSetFixture(tdb) {
        paths::setProgramDir(tdb.dir());
        // The Configured string reads by position: 1 marks the built-in style, 1 is the
        // fixed-print flag, 008 the row count and 045 the row height. Later tests compare against
        // these eight digits.
        conn().exec(QStringLiteral("INSERT INTO Report (Code, Configured, BillName, ReportName, "
                                   "ReportFile) VALUES (8, '11008045', 'YF', '打印菲票', ?)"),
                    {shippedTicketBytes()});
    }
    // The program folder is a global setting, so it is cleared here and does not point at this
    // test's temporary folder afterwards.
    ~Fixture() { paths::setProgramDir({}); }
    QString text(const QString& sql, const db::Params& params = {}) {
        return conn().scalar(sql, params).toString();
    }
    // Reads the row by name and parses it, so tests compare Template values and not raw bytes.
    // ReportName serves as the key, which works because a name is stored once.
    report::Template stored(const QString& name) {
        return report::readTemplate(
            conn()
                .scalar(QStringLiteral("SELECT ReportFile FROM Report WHERE ReportName = ?"),
                        {name})
                .toByteArray());
    }
    // The session gets no print source. That is enough for save and saveAs; previewWithoutData
    // builds its own session because it needs a source. The df flag switches on the 2D naming rule
    // tried in saveAs.
    DesignSession session(const QString& name = QStringLiteral("打印菲票"), bool df = false) {
        return DesignSession(conn(), QStringLiteral("YF"), name, nullptr, paths::reportDir(), df);
    }
};

// The ticket window as the dialog sees it: no lay ticked, nothing to print.
class EmptySource : public PrintSource {
public:
    QString printOwner() const override { return QStringLiteral("TFdyfp"); }
    QString printCaption() const override { return QStringLiteral("打印菲票"); }
    report::DataSets printData(const QString&, PrintAction, const QString&) override {
        report::DataSets d;
        d.setCount(QStringLiteral("frUserDataset1"), 0);
        return d;
    }
    // An invalid value for whatever name is asked makes the preview fall back to the variable
    // name, which previewWithoutData looks for on the page.
    QVariant printValue(const QString&, const report::Records&) override { return {}; }
};

// Pictures of the windows for a person to look at, when asked for.
void saveShot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    // Leaves before showing the window, so an ordinary run neither opens it nor spends the wait
    // below.
    if (dir.isEmpty())
        return;
    w.show();
    // Lets the event loop run so that the window is laid out and painted before it is grabbed.
    QTest::qWait(200);
    w.grab().save(QDir(dir).filePath(name));
}

// Finds a menu action by its object name. The result is null when the designer has no such action,
// and runMenu triggers it without a check, so the name passed must exist.
QAction* menuItem(report::ReportDesigner& d, const char* name) {
    return d.findChild<QAction*>(QLatin1String(name));
}

}  // namespace

class TemplateDesignerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test row, also after a failed one. The installed lambdas capture locals of
    // the test by reference, so a hook left in place would refer to variables that are gone.
    void cleanup() {
        setDesignerRunner(nullptr);
        setFieldPickerRunner(nullptr);
        TFPrint::setDesigner(nullptr);
    }

    // Saving rewrites positions 2-8 and the file, keeps the built-in '1'; a row deleted
    // meanwhile is said, not passed over.
    void save_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void save() {
        QUILLON_TEMP_DB(tdb);
        Fixture fx(tdb);
        DesignSession s = fx.session();
        report::Template t = s.open().tpl;
        // The three values become positions 2 to 8 of Configured: false gives 0, 12 gives 012 and
        // 50 gives 050. With the leading 1 kept, the row must read 10012050.
        t.page.values = {false, 12, 50};
        // Moves one object as well, so that a save which wrote the settings but not the layout
        // would fail the comparison with the stored template.
        t.bands[0].objects[0].rect.translate(3, 0);
        QVERIFY(s.save(t).ok);
        QCOMPARE(fx.text(QStringLiteral("SELECT Configured FROM Report")),
                 QStringLiteral("10012050"));
        QVERIFY(fx.stored(QStringLiteral("打印菲票")) == t);
        t.page.values = {true, 8, 45};
        QVERIFY(s.save(t).ok);
        QCOMPARE(fx.text(QStringLiteral("SELECT Configured FROM Report")),
                 QStringLiteral("11008045"));
        // The table has a single row, so this also shows that two saves updated it in place and
        // did not give it a new code.
        QCOMPARE(fx.text(QStringLiteral("SELECT Code FROM Report")), QStringLiteral("8"));
        // The working file holds what was saved.
        QCOMPARE(report::loadTemplateFile(workingTemplateFile(paths::reportDir())), t);

        // Takes the row away behind the open session, as another desktop could. The save must then
        // fail and offer saving under a new name, since the edited template still exists in
        // memory.
        fx.conn().exec(QStringLiteral("DELETE FROM Report"));
        const DesignSession::Outcome gone = s.save(t);
        QVERIFY(!gone.ok);
        QVERIFY(gone.offerSaveAs);
        QCOMPARE(gone.message, QStringLiteral("打印样式[打印菲票]已不存在，保存不成功"));
    }

    void saveAs_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("emptyTable");
        QTest::addColumn<bool>("df");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("storedAs");  // empty: nothing stored
        QTest::addColumn<int>("code");
        test::addEngineColumn();
        // Three blanks are trimmed to nothing, so they count as an empty name.
        test::newEngineRows("empty") << "   " << false << false << "[样式名称]不能为空"
                                     << "" << 0;
        test::newEngineRows("existing") << "打印菲票" << false << false << "[样式名称]已存在"
                                        << "" << 0;
        // The blanks around the name are dropped before it is stored. The highest code in the
        // table is 8, so the new row gets 9.
        test::newEngineRows("trimmed, next code")
            << " 我的样式 " << false << false << "样式另存为:[我的样式]成功"
            << "我的样式" << 9;
        // Twenty-one Chinese characters at two bytes each make 42 bytes, just over the limit of
        // 40; the limit is counted in bytes, not characters.
        test::newEngineRows("too long") << QString(21, QChar(0x5b57)) << false << false
                                        << "[样式名称]太长：最多40个字节（20个汉字）"
                                        << "" << 0;
        test::newEngineRows("2D appended under DF")
            << "新样式" << false << true << "样式另存为:[新样式2D]成功"
            << "新样式2D" << 9;
        // A name that already ends in 2D must not get the ending twice.
        test::newEngineRows("2D kept under DF")
            << "新样式2D" << false << true << "样式另存为:[新样式2D]成功"
            << "新样式2D" << 9;
        // With no row to count on from, numbering starts at 0.
        test::newEngineRows("code on an empty table")
            << "首个样式" << true << false << "样式另存为:[首个样式]成功"
            << "首个样式" << 0;
    }
    void saveAs() {
        QFETCH(QString, typed);
        QFETCH(bool, emptyTable);
        QFETCH(bool, df);
        QFETCH(QString, message);
        QFETCH(QString, storedAs);
        QFETCH(int, code);
        QUILLON_TEMP_DB(tdb);
        Fixture fx(tdb);
        // Opened on a 2D ticket template when the DF rule is tried.
        const QString openedOn = df ? QStringLiteral("打印菲票2D") : QStringLiteral("打印菲票");
        // Renames the fixture row to match openedOn, otherwise the session would be opened on a
        // name the table does not hold.
        if (df)
            fx.conn().exec(QStringLiteral("UPDATE Report SET ReportName = ?"), {openedOn});
        DesignSession s = fx.session(openedOn, df);
        report::Template t = s.open().tpl;
        // The rows go after open() has returned the template, so saveAs has to work from the
        // template it is given and cannot rely on the source row.
        if (emptyTable)
            fx.conn().exec(QStringLiteral("DELETE FROM Report"));
        // Unsaved edits go into the new style; the source row stays as it was.
        t.page.values = {false, 3, 20};
        t.bands[0].objects[1].text = QStringLiteral("[扎号]");
        QString stored;
        const DesignSession::Outcome o = s.saveAs(typed, t, &stored);
        QCOMPARE(o.message, message);
        // An empty storedAs doubles as the expectation that the save is refused.
        QCOMPARE(o.ok, !storedAs.isEmpty());
        // A refused save must leave the count alone: 1 stays 1. A successful one adds exactly one
        // row, so 1 becomes 2, or 0 becomes 1 on the emptied table.
        const int rowsBefore = emptyTable ? 0 : 1;
        QCOMPARE(fx.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Report")).toInt(),
                 rowsBefore + (o.ok ? 1 : 0));
        if (!o.ok)
            return;
        QCOMPARE(stored, storedAs);
        QCOMPARE(fx.text(QStringLiteral("SELECT Code FROM Report WHERE ReportName = ?"), {stored}),
                 QString::number(code));
        // The copy starts with 0 because it is a user style, not a built-in one. Then follow 0 for
        // the flag, 003 for three rows and 020 for the height.
        QCOMPARE(
            fx.text(QStringLiteral("SELECT Configured FROM Report WHERE ReportName = ?"), {stored}),
            QStringLiteral("00003020"));
        QCOMPARE(
            fx.text(QStringLiteral("SELECT BillName FROM Report WHERE ReportName = ?"), {stored}),
            QStringLiteral("YF"));
        QVERIFY(fx.stored(stored) == t);
        if (!emptyTable)
            QCOMPARE(fx.text(QStringLiteral("SELECT Configured FROM Report WHERE ReportName = ?"),
                             {openedOn}),
                     QStringLiteral("11008045"));
    }

    // Two desktops saving at once: distinct codes, and one name stored once.
    void saveAsConcurrently_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void saveAsConcurrently() {
        QUILLON_TEMP_DB(tdb);
        Fixture fx(tdb);
        const QByteArray file = shippedTicketBytes();
        // Starts one thread per name and returns 1 for stored and 0 for refused, in the order of
        // the names. The result list has its full size before the threads start, so they write to
        // separate elements and nothing is resized meanwhile. The index is captured by value
        // because the loop moves on while threads run.
        const auto race = [&](const QStringList& names) {
            QList<int> ok(names.size(), -1);
            std::vector<std::thread> threads;
            for (int i = 0; i < names.size(); ++i)
                threads.emplace_back([&, i] {
                    // A connection per thread makes the two saves meet in the database, as two
                    // desktops would, and not on one shared object.
                    auto conn = tdb.openAnother();
                    ok[i] =
                        TemplateStore(*conn).saveAsStyle(QStringLiteral("YF"), names[i], file, {})
                            ? 1
                            : 0;
                });
            // The threads hold references to locals of this lambda, so they must end before it
            // returns; destroying a joinable std::thread would also terminate the program.
            for (auto& t : threads)
                t.join();
            return ok;
        };
        const QList<int> same = race({QStringLiteral("样式甲"), QStringLiteral("样式甲")});
        // Exactly one save may win: a sum of 2 would mean the name was stored twice, 0 that both
        // were refused.
        QCOMPARE(same[0] + same[1], 1);
        race({QStringLiteral("样式乙"), QStringLiteral("样式丙")});
        // Four rows are expected: code 8 from the fixture, 9 for the winner of the first race,
        // then 10 and 11. A shared code would lower the distinct count, and a gap would raise the
        // maximum above 11.
        QCOMPARE(
            fx.conn().scalar(QStringLiteral("SELECT COUNT(DISTINCT Code) FROM Report")).toInt(), 4);
        QCOMPARE(fx.conn().scalar(QStringLiteral("SELECT MAX(Code) FROM Report")).toInt(), 11);
    }

    // Through the print dialog: the caption, "样式另存为..." adding to the list, "删除样式"
    // refusing the built-in style after the question and deleting a user style.
    void dialogSaveAsAndDelete_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void dialogSaveAsAndDelete() {
        QUILLON_TEMP_DB(tdb);
        Fixture fx(tdb);
        installTemplateDesigner();
        EmptySource src;
        TFPrint dlg(&src, QStringLiteral("YF"));
        dlg.show();
        QVERIFY(dlg.ZDYBJ->isEnabled());
        QStringList captions;
        // Opens the designer from the dialog and triggers one menu item in it. The runner takes
        // the place of the modal loop, so the action and its prompts are finished when ZDYBJClick
        // returns.
        const auto runMenu = [&](const char* item) {
            setDesignerRunner([&, item](report::ReportDesigner& d) {
                captions << d.windowTitle();
                // Pictures are taken in the first run alone; later runs just trigger their item.
                if (captions.size() == 1) {
                    d.resize(1280, 860);
                    d.document().select({{0, 10}});
                    saveShot(d, QStringLiteral("designer-ticket.png"));
                    report::PageOptionsDialog options(d.document().tpl().page, {});
                    saveShot(options, QStringLiteral("designer-page-options.png"));
                }
                menuItem(d, item)->trigger();
            });
            dlg.ZDYBJClick();
        };
        // The name has to be queued first, because the prompt is answered from this list while the
        // menu item runs.
        fx.ui.inputAnswers << QStringLiteral("我的样式");
        runMenu("N4");
        QCOMPARE(captions.last(), QStringLiteral("设计器 - 打印菲票.qrt"));
        QCOMPARE(fx.ui.shown, (QStringList{QStringLiteral("Input: 请输入[样式名称]      "),
                                           QStringLiteral("Asterisk: 样式另存为:[我的样式]成功")}));
        QCOMPARE(dlg.ComboBox1->count(), 2);
        QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("我的样式"));

        fx.ui.shown.clear();
        // Index 0 is the built-in style. Answering yes to the question must still end in the
        // refusal, so both messages are expected in this order.
        dlg.ComboBox1->setCurrentIndex(0);
        fx.ui.promptAnswers << true;
        runMenu("N7");
        QCOMPARE(fx.ui.shown,
                 (QStringList{QStringLiteral("Question: 您是否要删除样式:[打印菲票]吗?"),
                              QStringLiteral("Asterisk: [默认样式]不能删除")}));
        fx.ui.shown.clear();
        // The saved style is at index 1. Once deleted, the list shrinks to one entry and the
        // selection returns to the built-in style.
        dlg.ComboBox1->setCurrentIndex(1);
        fx.ui.promptAnswers << true;
        runMenu("N7");
        QCOMPARE(fx.ui.shown.last(), QStringLiteral("Asterisk: 样式名称:[我的样式]删除成功"));
        QCOMPARE(dlg.ComboBox1->count(), 1);
        QCOMPARE(dlg.ComboBox1->currentIndex(), 0);
    }

    // A preview from an opener with nothing to print answers every variable with its name.
    void previewWithoutData_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void previewWithoutData() {
        QUILLON_TEMP_DB(tdb);
        Fixture fx(tdb);
        EmptySource src;
        DesignSession s(fx.conn(), QStringLiteral("YF"), QStringLiteral("打印菲票"), &src,
                        paths::reportDir(), false);
        const report::Template t = s.open().tpl;
        const report::Document doc = s.preview(t);
        QVERIFY(doc.pageCount() >= 1);
        // One text on the first page containing the variable name is enough, since the source
        // supplies no value that could have replaced it.
        bool named = false;
        for (const report::Primitive& p : doc.pages[0].items)
            named = named || p.text.contains(QStringLiteral("工序名称"));
        QVERIFY(named);
    }
};

// The field picker over the local layout file.
class FieldPickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { setFieldPickerRunner(nullptr); }

    void orderAndMemory_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void orderAndMemory() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& layout = dm().layout()->connection();
        // One bracket, 33 letters and one bracket make 35 characters; the picker must show and
        // return such a long name uncut.
        const QString longField = QStringLiteral("[") + QString(33, QLatin1Char('x')) + "]";
        QCOMPARE(longField.size(), 35);
        // Inserted out of PaLi order on purpose. The category 乙类 comes first because it holds the
        // lowest number, 1; within 甲类 the numbers 2, 3 and 4 give [a1], [a2] and then the long
        // field.
        const QList<std::tuple<QString, int, QString>> rows = {{"乙类", 5, "[b2]"},
                                                               {"甲类", 3, "[a2]"},
                                                               {"乙类", 1, "[b1]"},
                                                               {"甲类", 2, "[a1]"},
                                                               {"甲类", 4, longField}};
        for (const auto& [cat, pali, field] : rows)
            layout.exec(QStringLiteral("INSERT INTO PrintField (BillName, LeXi, PaLi, FieldName) "
                                       "VALUES ('XZKH', ?, ?, ?)"),
                        {cat, pali, field});
        state().BillMode = QStringLiteral("XZKH");
        {
            // The block destroys this picker before the second one is built, so the second can
            // know the choice only from what was remembered.
            TFZiDuan picker(dm().layout(), QStringLiteral("XZKH"));
            QCOMPARE(picker.ListBox1->count(), 2);
            QCOMPARE(picker.ListBox1->item(0)->text(), QStringLiteral("乙类"));
            picker.ListBox1->setCurrentRow(1);
            QCOMPARE(picker.ListBox2->count(), 3);
            QCOMPARE(picker.ListBox2->item(0)->text(), QStringLiteral("[a1]"));
            picker.ListBox2->setCurrentRow(2);
            QCOMPARE(picker.FLLJ->text(), QStringLiteral("甲类\\") + longField);
            saveShot(picker, QStringLiteral("field-picker.png"));
            // Emits the signal directly in place of a mouse double click; the picker must accept
            // and hold the current field as its result.
            emit picker.ListBox2->itemDoubleClicked(picker.ListBox2->currentItem());
            QCOMPARE(picker.result(), int(QDialog::Accepted));
            QCOMPARE(picker.picked(), longField);
        }
        // Reopened: the category and field chosen last.
        TFZiDuan again(dm().layout(), QStringLiteral("XZKH"));
        QCOMPARE(again.ListBox1->currentRow(), 1);
        QCOMPARE(again.ListBox2->currentRow(), 2);
        QCOMPARE(state().BillMode, QStringLiteral("XZKH"));
        // User rows are kept; the built-in ticket list came in beside them.
        QCOMPARE(layout
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM PrintField WHERE BillName = "
                                            "'XZKH'"))
                     .toInt(),
                 5);
        // The test inserted no YF rows, so these categories can only come from the built-in list.
        const QStringList ticket = printFieldCategories(layout, QStringLiteral("YF"));
        QCOMPARE(ticket, (QStringList{"菲票内容", "标签(BT)", "存根(@)", "存根标签(@@)", "版式"}));
        QCOMPARE(printFields(layout, QStringLiteral("YF"), QStringLiteral("标签(BT)")).value(2),
                 QStringLiteral("[BT扎号]"));
    }

    // A group without rows: empty lists, an index remembered beyond them is ignored.
    void emptyGroup_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void emptyGroup() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        // Remembers positions 1 and 7 before the picker is built. With zero categories and fields,
        // both lie past the end of the lists.
        dm().layout()->setColumn(QStringLiteral("选择字段"), 1, 7);
        TFZiDuan picker(dm().layout(), QStringLiteral("NOSUCH"));
        QCOMPARE(picker.ListBox1->count(), 0);
        QCOMPARE(picker.ListBox2->count(), 0);
        picker.reject();
        QVERIFY(picker.picked().isEmpty());
    }
};

// Both classes are registered with the shared test runner. The moc file is included at the end
// because the Q_OBJECT classes are defined in this source file and not in a header.
QUILLON_TEST(TemplateDesignerTest);
QUILLON_TEST(FieldPickerTest);
#include "tst_designer.moc"
