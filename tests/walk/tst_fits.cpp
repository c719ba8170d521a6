#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QStyleOptionGroupBox>
#include <QtTest>
#include <functional>

#include "orders/tfxzdd.h"
#include "support/testregistry.h"
#include "walkdesk.h"

using namespace quillon;

namespace {

// What of the window a clerk cannot see whole: the frame beyond the screen, a group title or a
// label cut short.
QStringList cutShort(QWidget* w) {
    QStringList out;
    const QRect screen = w->screen()->geometry();
    // Room is left for a title bar of 29 above the window.
    if (!screen.contains(w->frameGeometry()) || w->height() > screen.height() - 29)
        out << QStringLiteral("frame %1,%2 %3×%4")
                   .arg(w->frameGeometry().x())
                   .arg(w->frameGeometry().y())
                   .arg(w->frameGeometry().width())
                   .arg(w->frameGeometry().height());
    for (const QGroupBox* box : w->findChildren<QGroupBox*>()) {
        if (!box->isVisible() || box->title().isEmpty())
            continue;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        if (box->width() < box->minimumSizeHint().width() ||
            title.width() < box->fontMetrics().horizontalAdvance(box->title()))
            out << QStringLiteral("group %1").arg(box->title());
    }
    for (const QLabel* label : w->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty() && !label->wordWrap() &&
            label->width() < label->minimumSizeHint().width())
            out << QStringLiteral("label %1").arg(label->text());
    return out;
}

}  // namespace

class WindowFitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fits_data() { test::addWindowRows(); }
    // Every window the menu opens lies on a 1366 × 768 screen, nothing in it cut short.
    void fits() {
        QFETCH(int, index);
        QUILLON_TEMP_DB(tdb);
        test::WalkDesk desk(tdb);
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
        const test::Opened opened = test::windowsToCheck().at(index);
        QWidget* w = opened.open(desk);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        test::screenshot(*w, QStringLiteral("fit"));
        test::screenshot(QGuiApplication::primaryScreen(), QStringLiteral("fit-screen"));
        QCOMPARE(cutShort(w).join('|'), QString());
    }

    void reopened_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // 新增订单 keeps its colour and size groups whole however often it is opened, also after
    // one was dragged shut.
    void reopened() {
        QUILLON_TEMP_DB(tdb);
        test::WalkDesk desk(tdb);
        for (int opening = 1; opening <= 3; ++opening) {
            auto* w =
                static_cast<TFxzdd*>(desk.open(QStringLiteral("TFxzdd"), QStringLiteral("XZDD")));
            QVERIFY(QTest::qWaitForWindowExposed(w));
            test::screenshot(*w, QStringLiteral("order-opening-%1").arg(opening));
            for (QGroupBox* group : {w->ColourGroup, w->SizeGroup})
                QVERIFY2(group->width() >= group->minimumSizeHint().width(),
                         qPrintable(QStringLiteral("opening %1: %2 is %3 wide")
                                        .arg(opening)
                                        .arg(group->title())
                                        .arg(group->width())));
            if (opening == 2)  // the size group dragged shut before closing
                w->Splitter1->setSizes({w->Splitter1->sizes().value(0), w->width()});
            w->reject();
        }
    }
};

QUILLON_TEST(WindowFitTest);
#include "tst_fits.moc"
