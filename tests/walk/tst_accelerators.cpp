/*
 * Checks that the letter in a button caption such as 确认(D) works as an Alt shortcut. One test
 * feeds captions to kit::accelerator and compares the key it derives. The other opens a window,
 * presses the key of each button shown in it and looks at which object received the shortcut
 * event. An application-wide event filter swallows those events, so no button acts on them and the
 * window stays open for the next key.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QToolButton>
#include <QtTest>

#include "platform/widgets/formkit.h"
#include "shell/controls.h"
#include "support/testregistry.h"
#include "walkdesk.h"

using namespace quillon;

namespace {

// Takes every shortcut the keyboard fires, before anything acts on it, and keeps its target.
class ShortcutCatcher : public QObject {
public:
    ShortcutCatcher() { qApp->installEventFilter(this); }
    ~ShortcutCatcher() override { qApp->removeEventFilter(this); }
    QList<QObject*> caught;
    bool ambiguous = false;

protected:
    // Qt sends a shortcut event to the object that owns the shortcut, so the watched object tells
    // who would have reacted. Returning true ends the event there; passed on, it could close the
    // window while the loop still holds pointers to its other buttons.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut)
            return false;
        caught << watched;
        ambiguous = ambiguous || static_cast<QShortcutEvent*>(event)->isAmbiguous();
        return true;
    }
};

// The buttons of the window a clerk sees and may press, with their captions.
QList<std::pair<QWidget*, QString>> shownButtons(QWidget* window) {
    QList<std::pair<QWidget*, QString>> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        if (auto* tool = qobject_cast<QToolButton*>(w); tool && tool->defaultAction())
            continue;  // an action's button: its menu holds the key
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << std::pair{w, b->text()};
        else if (auto* b = qobject_cast<TXPButton*>(w))
            out << std::pair{w, b->caption()};
    }
    return out;
}

}  // namespace

class AcceleratorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyOfCaption_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::newRow("letter") << QStringLiteral("确认(D)") << QStringLiteral("Alt+D");
        QTest::newRow("spaced") << QStringLiteral("确 定(S)") << QStringLiteral("Alt+S");
        QTest::newRow("lower case") << QStringLiteral("导出Excel(e)") << QStringLiteral("Alt+E");
        QTest::newRow("ampersand") << QStringLiteral("文件(&F)") << QStringLiteral("Alt+F");
        QTest::newRow("none") << QStringLiteral("订单数分裁") << QString();
        // Brackets alone are not enough: 元 is no Latin letter, so the key sequence is empty and
        // its text is the empty string.
        QTest::newRow("no letter") << QStringLiteral("合计(元)") << QString();
    }
    void keyOfCaption() {
        QFETCH(QString, caption);
        QFETCH(QString, key);
        QCOMPARE(kit::accelerator(caption).toString(QKeySequence::PortableText), key);
    }

    void everyWindow_data() { test::addWindowRows(); }
    // In every window, Alt and the letter of a shown button's "(X)" reach that button and no
    // other.
    void everyWindow() {
        QFETCH(int, index);
        QUILLON_TEMP_DB(tdb);
        test::WalkDesk desk(tdb);
        QWidget* window = test::windowsToCheck().at(index).open(desk);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        ShortcutCatcher catcher;
        QStringList deaf;
        for (const auto& [button, caption] : shownButtons(window)) {
            const QKeySequence key = kit::accelerator(caption);
            if (key.isEmpty())
                continue;
            // Reset for each button, or a hit from an earlier key would count for this one.
            catcher.caught.clear();
            catcher.ambiguous = false;
            QTest::keyClick(window, Qt::Key(key[0].key()), key[0].keyboardModifiers());
            // The event may go to the button itself or to a shortcut object that is its child;
            // both count as reaching it.
            const bool reached =
                catcher.caught.contains(button) ||
                (!catcher.caught.isEmpty() && catcher.caught.first()->parent() == button);
            if (!reached || catcher.ambiguous)
                deaf << caption + (catcher.ambiguous ? QStringLiteral(" (twice)") : QString());
        }
        // Failing captions are gathered and compared once, so one run names them all.
        QCOMPARE(deaf.join('|'), QString());
    }
};

QUILLON_TEST(AcceleratorTest);
#include "tst_accelerators.moc"
