/*
 * Checks the modal prompt that TFtishi shows: which icons and buttons each kind displays, what
 * clicks and keys return, and how long texts, button positions and hover colours come out. Tests
 * that need an answer go through answer(), which queues a callback and then calls ShowPrompt, so
 * the callback inspects and closes the prompt while that call is still waiting. The layout and
 * hover tests instead call prepare() and show() themselves and hide the prompt at the end. All of
 * them work on the one object from TFtishi::instance(), so each test must set the kind and text it
 * depends on.
 */
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "shell/controls.h"
#include "shell/formlayout.h"
#include "shell/routines.h"
#include "shell/startup.h"
#include "shell/tftishi.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Looks up by object name and type together. findChild gives null when either does not match, and
// callers dereference the result directly, so renaming a widget or changing its class in the
// prompt crashes these tests instead of failing a comparison.
template <class T>
T* child(const char* name) {
    return TFtishi::instance()->findChild<T*>(QString::fromLatin1(name));
}

// Acts on the prompt once it is shown, and returns what ShowPrompt returned.
bool answer(PromptKind kind, const QString& text, const std::function<void(TFtishi*)>& act) {
    // Must be queued before ShowPrompt, which does not return until the prompt is closed; the zero
    // timer fires from the event loop running meanwhile. The std::function is copied into the
    // timer, but what it captured by reference stays in the caller's frame, alive because answer()
    // is still on the stack.
    QTimer::singleShot(0, [act] {
        TFtishi* w = TFtishi::instance();
        QTRY_VERIFY(w->isVisible());
        // A failed QCOMPARE or QVERIFY inside act returns only from act, possibly before its
        // closing click, so control still reaches the visibility check below and the prompt gets
        // closed.
        act(w);
        if (w->isVisible())
            w->done(-1);  // no way out: fail the check below instead of hanging
    });
    return TFtishi::ShowPrompt(kind, text);
}

}  // namespace

// Qt Test pairs slots by name: kinds_data() fills a table, then kinds() runs once for each row.
// QFETCH finds a column by its name and type, so both must agree with addColumn.
class PromptTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every row, also after a failed one, so the factor set by layout() does not carry
    // over into the next test.
    void cleanup() { setScaleFactor(0); }

    void kinds_data() {
        QTest::addColumn<PromptKind>("kind");
        QTest::addColumn<bool>("info");
        QTest::addColumn<bool>("question");
        QTest::addColumn<bool>("cancelButton");
        QTest::newRow("Asterisk") << PromptKind::Asterisk << true << false << false;
        QTest::newRow("Question") << PromptKind::Question << false << true << true;
        QTest::newRow("CautiousQuestion") << PromptKind::CautiousQuestion << false << true << true;
    }
    void kinds() {
        QFETCH(PromptKind, kind);
        QFETCH(bool, info);
        QFETCH(bool, question);
        QFETCH(bool, cancelButton);
        const bool result = answer(kind, QStringLiteral("订单已保存"), [&](TFtishi* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("提示"));
            QCOMPARE(child<QLabel>("Image1")->isVisible(), info);
            QCOMPARE(child<QLabel>("Image2")->isVisible(), question);
            QCOMPARE(child<TXPButton>("QD")->isVisible(), info || question);
            QCOMPARE(child<TXPButton>("TC")->isVisible(), cancelButton);
            QCOMPARE(child<QLabel>("NeiRong")->text(), QStringLiteral("订单已保存"));
            QVERIFY(!child<QLabel>("LeiXing")->isVisible());
            child<TXPButton>("QD")->click();
        });
        // False here also means that a comparison in the callback failed before the click on QD.
        QVERIFY(result);
    }

    void answers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("result");
        QTest::newRow("QD") << "QD" << true;
        QTest::newRow("TC") << "TC" << false;
        QTest::newRow("Ctrl+D") << "Ctrl+D" << true;
        QTest::newRow("Ctrl+Q") << "Ctrl+Q" << false;
        QTest::newRow("D alone") << "D" << false;
    }
    void answers() {
        QFETCH(QString, how);
        QFETCH(bool, result);
        const bool got =
            answer(PromptKind::Question, QStringLiteral("确定删除吗？"), [&](TFtishi* w) {
                // The how string picks the action. "D" matches none of the four named cases and so
                // reaches the last branch, which sends the key without Ctrl.
                if (how == QLatin1String("QD"))
                    child<TXPButton>("QD")->click();
                else if (how == QLatin1String("TC"))
                    child<TXPButton>("TC")->click();
                else if (how == QLatin1String("Ctrl+D"))
                    QTest::keyClick(w, Qt::Key_D, Qt::ControlModifier);
                else if (how == QLatin1String("Ctrl+Q"))
                    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
                else
                    QTest::keyClick(w, Qt::Key_D);
                if (how == QLatin1String("D alone"))
                    QVERIFY(w->isVisible());
            });
        QCOMPARE(got, result);
    }

    // Enter presses the focused button: confirm for a question, cancel for a cautious one.
    void enter_data() {
        QTest::addColumn<PromptKind>("kind");
        QTest::addColumn<bool>("result");
        QTest::newRow("Question") << PromptKind::Question << true;
        QTest::newRow("CautiousQuestion") << PromptKind::CautiousQuestion << false;
    }
    void enter() {
        QFETCH(PromptKind, kind);
        QFETCH(bool, result);
        const bool got =
            answer(kind, QStringLiteral("您是否确认要删除数据库【甲】吗？"), [](TFtishi* w) {
                // Focus may arrive only after the window is shown, so wait for it. The key goes to
                // the focused widget itself, because which button holds the focus is what decides
                // the answer.
                QTRY_VERIFY(w->focusWidget());
                QTest::keyClick(w->focusWidget(), Qt::Key_Return);
            });
        QCOMPARE(got, result);
    }

    // A text longer than the prompt keeps is shown whole below, selectable; a short one is not.
    // Details given with the message go below it.
    void details_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("details");
        QTest::addColumn<QString>("message");  // what the message line shows; null: the text
        QTest::addColumn<QString>("below");    // what the details show; null: the text
        // Null and empty strings differ here: QString() is null and selects the fallback in
        // details().
        QTest::newRow("short") << QStringLiteral("数据库创建成功") << false << QString()
                               << QString();
        QTest::newRow("with details")
            << withDetails(QStringLiteral("找不到数据库服务器【srv】：请检查服务器名称"),
                           QStringLiteral("could not translate host name \"srv\" to address"))
            << true << QStringLiteral("找不到数据库服务器【srv】：请检查服务器名称")
            << QStringLiteral("could not translate host name \"srv\" to address");
        QTest::newRow("long English")
            << QStringLiteral(
                   "could not connect to server: Connection refused. Is the server "
                   "running on host \"10.1.2.3\" and accepting TCP/IP connections on "
                   "port 5432? The connection attempt timed out after 5 seconds.")
            << true << QString() << QString();
        QTest::newRow("long Chinese")
            << QString(150, QChar(0x83F2)) << true << QString() << QString();
    }
    void details() {
        QFETCH(QString, text);
        QFETCH(bool, details);
        QFETCH(QString, message);
        QFETCH(QString, below);
        answer(PromptKind::Asterisk, text, [&](TFtishi*) {
            auto* area = child<QPlainTextEdit>("Details");
            QCOMPARE(area->isVisible(), details);
            // Wrapping inserts line breaks into the label, so they are removed before comparing.
            // Rows with a null message skip this check.
            if (!message.isNull())
                QCOMPARE(child<QLabel>("NeiRong")->text().remove(QLatin1Char('\n')), message);
            if (details) {
                QCOMPARE(area->toPlainText(), below.isNull() ? text : below);
                QVERIFY(area->isReadOnly());
                QVERIFY(area->textInteractionFlags() & Qt::TextSelectableByMouse);
                // The details must lie strictly between the message and the button panel.
                // geometry() and y() are relative to the parent widget, so the comparison relies
                // on all three having the same parent.
                QVERIFY(area->geometry().top() > child<QLabel>("NeiRong")->geometry().bottom());
                QVERIFY(area->geometry().bottom() < child<QFrame>("DownPanel")->y());
            }
            child<TXPButton>("QD")->click();
        });
    }

    // Qt's own dialogs speak Chinese.
    void standardDialogs() {
        // Has to come before the dialog is built, since its buttons take their texts when they are
        // created.
        QVERIFY(installQtTranslations());
        QInputDialog box;
        // QInputDialog creates its layout and button box only when first shown; without this,
        // findChild below would return null.
        box.show();
        QStringList texts;
        for (QAbstractButton* b : box.findChild<QDialogButtonBox*>()->buttons())
            texts << b->text().remove(QLatin1Char('&'));
        // Button order depends on the platform style, so both sides use sorted order: 取 (U+53D6)
        // comes before 确 (U+786E).
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
        // What a file dialog lists a folder as.
        QCOMPARE(QFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("文件夹"));
    }

    void layout_data() {
        QTest::addColumn<double>("factor");
        QTest::newRow("96 dpi") << 1.0;
        QTest::newRow("125 %") << 1.25;
    }
    void layout() {
        QFETCH(double, factor);
        setScaleFactor(factor);
        TFtishi* w = TFtishi::instance();
        auto* qd = child<TXPButton>("QD");
        auto* tc = child<TXPButton>("TC");
        w->prepare(PromptKind::Question, QStringLiteral("长度被截断部分的数据将会丢失"));
        w->show();
        w->resize(401, 180);
        // An odd width pins the rounding: half of 401 is 200.5, and the pair is placed around 201.
        // With a ScaleSize(72) of 72, QD starts at 129; TC follows after a gap of one pixel.
        QCOMPARE(qd->pos(), QPoint(201 - ScaleSize(72), 10));
        QCOMPARE(tc->pos(), QPoint(qd->x() + qd->width() + 1, 10));
        QCOMPARE(child<QLabel>("NeiRong")->pos(), QPoint(58, 20));
        QCOMPARE(child<QLabel>("Image1")->pos(), QPoint(8, 10));
        w->prepare(PromptKind::Asterisk, QStringLiteral("成功"));
        // Resizing to the current size does nothing in Qt, so going from 401 to 400 makes sure a
        // new resize event arrives. A lone QD is centred: 200 less half its width, which is 164
        // when ScaleSize(36) is 36.
        w->resize(400, 180);
        QCOMPARE(qd->pos(), QPoint(200 - ScaleSize(36), 10));
        w->hide();
    }

    // Long texts are wrapped (and cut) as the prompt's wrapping routine says.
    void wrapping() {
        const QString text = QString(150, QChar(0x83F2));  // 300 bytes of 菲
        answer(PromptKind::Asterisk, text, [&](TFtishi*) {
            QString expected = WrapPromptText(text);
            // The routine breaks lines with CR LF while the label holds plain LF, so the expected
            // text is converted first.
            QCOMPARE(child<QLabel>("NeiRong")->text(),
                     expected.replace(QLatin1String("\r\n"), QLatin1String("\n")));
            // Three breaks mean four lines. The fixed count catches a change in WrapPromptText
            // itself, which the comparison above would miss because both sides would change
            // together.
            QCOMPARE(child<QLabel>("NeiRong")->text().count(QLatin1Char('\n')), 3);
            child<TXPButton>("QD")->click();
        });
    }

    void hoverColours() {
        TFtishi* w = TFtishi::instance();
        w->prepare(PromptKind::Question, QStringLiteral("x"));
        w->show();
        auto* qd = child<TXPButton>("QD");
        auto* tc = child<TXPButton>("TC");
        const QColor hot(3, 130, 243), normal(231, 242, 254);
        QCOMPARE(qd->color(), normal);
        // sendEvent delivers synchronously, so colours can be checked on the next line wherever
        // the real pointer is. No leave event is sent between the two buttons: entering QD must by
        // itself return TC to the normal colour.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(tc, &enter);
        QCOMPARE(tc->color(), hot);
        QCOMPARE(qd->color(), normal);
        QApplication::sendEvent(qd, &enter);
        QCOMPARE(qd->color(), hot);
        QCOMPARE(tc->color(), normal);
        QTest::mouseMove(w->findChild<QWidget*>(QStringLiteral("DownPanel")), QPoint(2, 2));
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // Moving over the panel beside the buttons must clear the highlight from whichever button
        // had it, here QD.
        QApplication::sendEvent(w->findChild<QWidget*>(QStringLiteral("DownPanel")), &move);
        QCOMPARE(qd->color(), normal);
        QCOMPARE(tc->color(), normal);
        w->hide();
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file: its
// generated meta-object code has to be compiled where the class definition is visible.
QUILLON_TEST(PromptTest);
#include "tst_prompt.moc"
