/*
 * Drives the style deletion window against a temporary database, once for each engine row. Styles
 * go in through StyleStore and orders through the fixture helpers; the window is then worked by
 * its combo box and its button, while the fixture's ui records messages and supplies the answers
 * to questions. One window and one database serve the whole test, so each step builds on what the
 * earlier ones left behind.
 */
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "masterdata/stylestore.h"
#include "masterdata/tfsckh.h"
#include "masterdatafixture.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Saves a style with a single process through the same store the editor uses. QVERIFY returns from
// this helper only, so after a failed save the caller runs on, with the failure already recorded.
void addStyle(db::Connection& c, const QString& name) {
    StyleDraft d;
    d.name = name;
    ProcessRow row;
    row.no = QStringLiteral("1");
    row.name = QStringLiteral("合缝");
    row.rates = {QStringLiteral("0.5"), {}, {}};
    d.grid.setRows({row});
    const SaveContext ctx{QDate(2024, 5, 1), LogAuthor{}, QStringLiteral("新增款号"),
                          QStringLiteral("XZKH"), QStringLiteral("[件]")};
    QVERIFY(StyleStore(c).saveNew(d, ctx).done());
}

QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A table name cannot be bound as a parameter, so it is pasted into the statement and must be a
// literal from the test; the style is bound.
qint64 count(db::Connection& c, const QString& table, const QString& style) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE KuanHao = ?").arg(table), {style})
        .toLongLong();
}

}  // namespace

class TFsckhTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The list puts internal styles last and starts on the newest; a style with orders is
    // refused with the order command named; one without goes from all four tables; a declined
    // question and an empty name change nothing.
    void deleteStyle_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void deleteStyle() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        state().setWorkingDate(QStringLiteral("2024-05-10"));
        db::Connection& c = fx.conn();
        addStyle(c, QStringLiteral("B200"));
        addStyle(c, QStringLiteral("_包装"));
        addStyle(c, QStringLiteral("A100"));
        test::addOrder(c, QStringLiteral("D1"), QStringLiteral("A100"));
        // The trailing blank is deliberate: Edit1 is expected to read "D1,D2", so order numbers
        // are trimmed before they are joined.
        test::addOrder(c, QStringLiteral("D2 "), QStringLiteral("A100"));
        // addStyle stores no size prices, so this row is put in by hand; without it the zero count
        // for ChiMaPrice below would prove nothing.
        c.exec(
            QStringLiteral("INSERT INTO ChiMaPrice (KuanHao, GongXu, ChiMa, ChiMaBL) "
                           "VALUES ('B200', 1, 'XL', 1.2)"));

        TFsckh w(WindowContext::current(nullptr, {}));
        w.show();
        QCOMPARE(items(w.ComboBox1), QStringList({"A100", "B200", "_包装"}));
        QCOMPARE(w.ComboBox1->currentText(), QStringLiteral("A100"));
        QCOMPARE(w.Edit1->text(), QStringLiteral("D1,D2"));
        const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w.grab().save(QDir(dir).filePath(QStringLiteral("sckh.png")));

        w.QD->click();
        QCOMPARE(fx.ui.lastMessage(),
                 QStringLiteral("Asterisk: 该款号下有订单，不能删除，请点击[款号与订单]--->"
                                "[删除订单]按钮,删除该款号下的订单"));
        QCOMPARE(count(c, QStringLiteral("KuanHao"), QStringLiteral("A100")), 1);

        w.ComboBox1->setCurrentText(QStringLiteral("B200"));
        QCOMPARE(w.Edit1->text(), QString());
        // One refusal is queued and the first click uses it up. The second click finds the queue
        // empty and goes through, and the question is still the last message because a successful
        // deletion reports nothing.
        fx.ui.promptAnswers << false;
        w.QD->click();
        QCOMPARE(count(c, QStringLiteral("KuanHao"), QStringLiteral("B200")), 1);
        w.QD->click();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Question: 确认要删除该款号吗?"));
        for (const char* table : {"KuanHao", "STYLE", "ChiMaPrice"})
            QCOMPARE(count(c, QString::fromLatin1(table), QStringLiteral("B200")), 0);
        QCOMPARE(items(w.ComboBox1), QStringList({"A100", "_包装"}));
        QCOMPARE(c.scalar(QStringLiteral("SELECT Val1 FROM CaZuLog WHERE BillName = '删除款号'"))
                     .toString(),
                 QStringLiteral("款号:B200"));

        // C1 matches no entry, so the typed text itself reaches the check for a valid name. The
        // single blank further down counts as empty and gets the other message.
        w.ComboBox1->setCurrentText(QStringLiteral("C1"));
        w.QD->click();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 无效的款号名称"));
        w.ComboBox1->setCurrentText(QStringLiteral(" "));
        w.QD->click();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 款号不能为空"));
    }
};

QUILLON_TEST(TFsckhTest);

#include "tst_tfsckh.moc"
