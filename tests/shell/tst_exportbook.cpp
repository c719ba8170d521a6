/*
 * Drives ExportWorkbook with scripted answers in place of the file dialog and checks each way an
 * export can end: a written book, a cancelled dialog, or an error thrown while the book is being
 * filled. ExportWorkbook gets a proposed name and a callback that fills the writer, and hands back
 * the path, which is empty unless a book was written. The scripted UI is not passed in, so it has
 * to exist before the call; it records the proposed names, messages and opened files that the
 * tests compare.
 */
#include <QtTest>

#include "platform/xlsx/workbookreader.h"
#include "shell/exportbook.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Rows and columns count from 0 in text(), while merge() takes sheet addresses, so the merged
// title is row 0 and the two texts land in A2 and B2. The grid that written() reads back depends
// on exactly this layout.
void fillOrder(xlsx::WorkbookWriter& book) {
    xlsx::Sheet& s = book.addSheet(QStringLiteral("订单"));
    s.merge(QStringLiteral("A1:Q1"), QStringLiteral("浏 览 订 单"), {QStringLiteral("宋体"), 28});
    s.text(1, 0, QStringLiteral("订单号"));
    s.text(1, 1, QStringLiteral("D001"));
}

}  // namespace

class ExportBookTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void written() {
        QTemporaryDir dir;
        test::ScriptedUi ui;
        // The answer has no suffix, so the returned path shows that .xlsx is added to what the
        // user typed.
        ui.fileAnswers << dir.filePath(QStringLiteral("订单D001"));
        const QString path =
            ExportWorkbook(QStringLiteral("浏览订单_导出[D/001]订单到Excel"), fillOrder);

        QCOMPARE(path, dir.filePath(QStringLiteral("订单D001.xlsx")));
        // The slash in D/001 would split the name into a folder and a file, so the proposal
        // carries D_001; brackets and Chinese text stay.
        QCOMPARE(QFileInfo(ui.proposedFiles.value(0)).fileName(),
                 QStringLiteral("浏览订单_导出[D_001]订单到Excel.xlsx"));
        QCOMPARE(ui.openedFiles, QStringList{path});
        QVERIFY(ui.shown.isEmpty());
        QCOMPARE(xlsx::readFirstSheet(path), (xlsx::Grid{{"浏 览 订 单", ""}, {"订单号", "D001"}}));
    }

    // With no file answer queued the dialog counts as cancelled. The callback must not run then,
    // and neither a message nor an opened file may follow.
    void cancelled() {
        test::ScriptedUi ui;
        bool filled = false;
        const QString path =
            ExportWorkbook(QStringLiteral("订单"), [&](xlsx::WorkbookWriter&) { filled = true; });
        QVERIFY(path.isEmpty());
        QVERIFY(!filled);
        QVERIFY(ui.shown.isEmpty());
        QVERIFY(ui.openedFiles.isEmpty());
    }

    // The reason of a failure is shown below the fixed text; an older file of that name stays.
    void failed_data() {
        QTest::addColumn<bool>("olderFile");
        QTest::addColumn<QString>("reason");
        QTest::newRow("data refused") << false << "数据库连接已断开";
        QTest::newRow("over an older file") << true << "数据库连接已断开";
        // text() counts from 0 and the message from 1: row 1048576, column 0 is reported as row
        // 1048577, column 1, one past the last row an xlsx sheet can have.
        QTest::newRow("cell out of the sheet")
            << false << "单元格（第1048577行第1列）超出工作表范围";
    }
    void failed() {
        QFETCH(bool, olderFile);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("订单.xlsx"));
        if (olderFile) {
            // The file object lives only in this block, so the old content is flushed and closed
            // before the export starts.
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("older");
        }
        test::ScriptedUi ui;
        ui.fileAnswers << target;
        const QString path = ExportWorkbook(QStringLiteral("订单"), [&](xlsx::WorkbookWriter& b) {
            fillOrder(b);
            if (reason.startsWith(QStringLiteral("单元格")))
                b.addSheet().text(1048576, 0, QStringLiteral("x"));
            throw Error(reason);
        });
        QVERIFY(path.isEmpty());
        QCOMPARE(ui.shown,
                 QStringList{QStringLiteral("Asterisk: 导出不成功，导出时请不要操作\n") + reason});
        QVERIFY(ui.openedFiles.isEmpty());
        const QStringList expected =
            olderFile ? QStringList{QStringLiteral("订单.xlsx")} : QStringList{};
        // Hidden files are listed too, so a partly written temporary file left in the folder would
        // fail the comparison.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), expected);
        if (olderFile) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("older"));
        }
    }
};
QUILLON_TEST(ExportBookTest);
#include "tst_exportbook.moc"
