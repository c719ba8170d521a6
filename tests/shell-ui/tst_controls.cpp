/*
 * Exercises the TXPButton and TLineEdit controls by sending them events and reading back state,
 * signals and painted pixels. Button tests follow the path from an enter, press or key event
 * through the draw state to the clicked signal, and for buttons with a kind on to the result of
 * the surrounding dialog. Painting tests grab the control into an image and compare single pixels
 * at places where only one part is drawn. Each test creates its own widgets, so no state passes
 * between them.
 */
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include "shell/controls.h"
#include "support/testregistry.h"

using namespace quillon;

class ControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaults() {
        TXPButton b;
        QCOMPARE(b.caption(), QStringLiteral("XPButton"));
        QCOMPARE(b.size(), QSize(75, 30));
        QCOMPARE(b.buttonStyle(), TXPButton::bsGradient);
        // A BGR number has red in its lowest byte: 8623776 is 0x8396A0, so red is A0, green 96 and
        // blue 83.
        QCOMPARE(b.borderColor(), QColor(0xA0, 0x96, 0x83));  // 8623776 as BGR
        QCOMPARE(b.gradientEndColor(), QColor(192, 192, 192));
        QCOMPARE(colorFromBgr(kHotButtonColor), QColor(3, 130, 243));
        QCOMPARE(colorFromBgr(kNormalButtonColor), QColor(231, 242, 254));
    }

    void mouse_data() {
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("clicks");
        QTest::newRow("inside") << QPoint(10, 10) << 1;
        // The x of 200 lies beyond the button but still within its 300 pixel wide parent.
        QTest::newRow("outside") << QPoint(200, 10) << 0;
    }
    // A button released outside itself does not click and is no longer hot.
    void mouse() {
        QFETCH(QPoint, release);
        QFETCH(int, clicks);
        QWidget top;
        top.resize(300, 100);
        TXPButton b(QStringLiteral("保存(S)"), &top);
        top.show();
        QSignalSpy spy(&b, &TXPButton::clicked);
        // The enter event is sent by hand, because the real pointer need not be anywhere near the
        // button during a test.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&b, &enter);
        QVERIFY(b.isHot());
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(b.drawState(), TXPButton::Down);
        QTest::mouseMove(&b, release);
        // A drag has to say that the left button is still held: no button changes in this event,
        // but the left one is among those down.
        QMouseEvent move(QEvent::MouseMove, release, b.mapToGlobal(release), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&b, &move);
        // Leaving the button during a press already draws it as up, before the release decides
        // about the click.
        QCOMPARE(b.drawState(), clicks ? TXPButton::Down : TXPButton::Up);
        QTest::mouseRelease(&b, Qt::LeftButton, {}, release);
        QCOMPARE(spy.count(), clicks);
        QCOMPARE(b.drawState(), TXPButton::Up);
        // After a click the pointer is still over the button, so it stays hot; after a release
        // outside it does not.
        QCOMPARE(b.isHot(), clicks == 1);
    }

    void keys() {
        QWidget top;
        TXPButton b(&top);
        top.show();
        b.setFocus();
        QSignalSpy spy(&b, &TXPButton::clicked);
        // Space acts like the mouse: the press only pushes the button down, and the release
        // clicks.
        QTest::keyPress(&b, Qt::Key_Space);
        QCOMPARE(b.drawState(), TXPButton::Down);
        QCOMPARE(spy.count(), 0);
        QTest::keyRelease(&b, Qt::Key_Space);
        QCOMPARE(spy.count(), 1);
        QTest::keyClick(&b, Qt::Key_Return);
        QCOMPARE(spy.count(), 2);
    }

    void styleSwitchesBorder_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("border");
        QTest::newRow("standard") << int(TXPButton::bsStandard) << true;
        QTest::newRow("gradient") << int(TXPButton::bsGradient) << true;
        QTest::newRow("XP blue") << int(TXPButton::bsXPBlue) << false;
        QTest::newRow("XP argent") << int(TXPButton::bsXPArgent) << false;
        QTest::newRow("XP green") << int(TXPButton::bsXPGreen) << false;
    }
    void styleSwitchesBorder() {
        QFETCH(int, style);
        QFETCH(bool, border);
        TXPButton b;
        // The border starts as the opposite of what is expected, so only the style setter can make
        // the comparison pass.
        b.setBorderDraw(!border);
        b.setButtonStyle(TXPButton::ButtonStyle(style));
        QCOMPARE(b.borderDraw(), border);
        // Every state paints.
        b.setGlyph(QPixmap(36, 18));
        for (bool enabled : {true, false}) {
            b.setEnabled(enabled);
            QVERIFY(!b.grab().isNull());
        }
    }

    void glyphFrames_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("frames");
        // The frame count comes from the width divided by the height: 72 / 18 = 4 and 36 / 18 = 2.
        // A width of 90 would make five frames and 40 is no whole multiple, so both count as a
        // single picture.
        QTest::newRow("72x18") << QSize(72, 18) << 4;
        QTest::newRow("36x18") << QSize(36, 18) << 2;
        QTest::newRow("90x18") << QSize(90, 18) << 1;
        QTest::newRow("40x18") << QSize(40, 18) << 1;
    }
    void glyphFrames() {
        QFETCH(QSize, size);
        QFETCH(int, frames);
        TXPButton b;
        b.setGlyph(QPixmap(size));
        QCOMPARE(b.numGlyphs(), frames);
    }

    void kinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("dialogResult");
        QTest::newRow("bkOK") << int(TXPButton::bkOK) << "确定" << 2 << int(QDialog::Accepted);
        QTest::newRow("bkCancel") << int(TXPButton::bkCancel) << "取消" << 2
                                  << int(QDialog::Rejected);
        QTest::newRow("bkYes") << int(TXPButton::bkYes) << "是" << 2 << 6;
        QTest::newRow("bkAll") << int(TXPButton::bkAll) << "全部" << 2 << 8;
        // From here on -1 means that the kind leaves the dialog open and its result untouched.
        QTest::newRow("bkOpen") << int(TXPButton::bkOpen) << "打开" << 1 << -1;
        QTest::newRow("bkStart") << int(TXPButton::bkStart) << "第一条" << 1 << -1;
        QTest::newRow("bkPropertiy") << int(TXPButton::bkPropertiy) << "属性" << 1 << -1;
    }
    void kinds() {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, frames);
        QFETCH(int, dialogResult);
        QDialog d;
        TXPButton b(&d);
        b.setKind(TXPButton::ButtonKind(kind));
        QCOMPARE(b.caption(), caption);
        QCOMPARE(b.numGlyphs(), frames);
        QSignalSpy spy(&b, &TXPButton::clicked);
        // A new dialog has the result 0, which is also QDialog::Rejected. Starting from -1 tells a
        // dialog nobody closed from a cancelled one.
        d.setResult(-1);
        d.show();
        b.click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(d.result(), dialogResult);
        // Visible exactly when the kind sets no result, so a kind that stores one without closing
        // would fail here.
        QCOMPARE(d.isVisible(), dialogResult == -1);
    }

    void closeKind() {
        QDialog d;
        TXPButton b(&d);
        b.setKind(TXPButton::bkClose);
        QCOMPARE(b.caption(), QStringLiteral("关闭"));
        QSignalSpy spy(&b, &TXPButton::clicked);
        d.show();
        b.click();
        QVERIFY(!d.isVisible());
        // Unlike the kinds in the table above, this one closes the dialog without emitting
        // clicked, so a handler connected to that signal would not run.
        QCOMPARE(spy.count(), 0);
    }

    void defaultAndCancel() {
        QDialog d;
        TXPButton ok(&d), cancel(&d);
        ok.setDefault(true);
        cancel.setCancel(true);
        QSignalSpy okSpy(&ok, &TXPButton::clicked), cancelSpy(&cancel, &TXPButton::clicked);
        d.show();
        // The keys go to the dialog, not to a button, so the clicks show that Return finds the
        // default button and Escape the cancel button.
        QTest::keyClick(&d, Qt::Key_Return);
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(okSpy.count(), 1);
        QCOMPARE(cancelSpy.count(), 1);
    }

    void mnemonic() {
        QWidget top;
        TXPButton b(QStringLiteral("保存(&S)"), &top);
        top.show();
        // Qt delivers shortcuts only in the active window, so the test waits for activation before
        // it sends Alt+S.
        QApplication::setActiveWindow(&top);
        QVERIFY(QTest::qWaitForWindowActive(&top));
        QSignalSpy spy(&b, &TXPButton::clicked);
        QTest::keyClick(&top, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(spy.count(), 1);
    }

    void disabling() {
        TXPButton b;
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&b, &enter);
        QVERIFY(b.isHot());
        // Disabling has to clear the hot state as well, since the button would otherwise come back
        // highlighted when it is enabled again.
        b.setEnabled(false);
        QVERIFY(!b.isHot());
        QCOMPARE(b.drawState(), TXPButton::Disabled);
        QSignalSpy spy(&b, &TXPButton::clicked);
        // Even a click made from code is ignored while the button is disabled.
        b.click();
        QCOMPARE(spy.count(), 0);
        b.setEnabled(true);
        QCOMPARE(b.drawState(), TXPButton::Up);
    }

    // A single-frame glyph of a disabled button: its shape in highlight, offset by (1,1),
    // under its shape in shadow.
    void disabledGlyph() {
        QImage glyph(10, 10, QImage::Format_RGB32);
        glyph.fill(Qt::red);
        // The format has no alpha channel, so the colour of the bottom left pixel marks what is
        // transparent; the red remainder is the shape.
        glyph.setPixel(0, 9, qRgb(255, 255, 255));  // the transparent colour
        TXPButton b(QString{});
        b.setGlyph(QPixmap::fromImage(glyph));
        b.setEnabled(false);
        const QImage img = b.grab().toImage();
        // Top left corner of the centred glyph; a button of 75 by 30 gives (32, 10).
        const QPoint at((b.width() - 10) / 2, (b.height() - 10) / 2);
        // Both copies cover this point, so finding the shadow colour proves that it is painted
        // last.
        QCOMPARE(QColor(img.pixel(at + QPoint(5, 5))), b.palette().color(QPalette::Dark));
        // The glyph is 10 wide, so column 10 is just past the shadow copy and is reached only by
        // the one shifted by a pixel.
        QCOMPARE(QColor(img.pixel(at + QPoint(10, 5))), b.palette().color(QPalette::Light));
    }

    void standardLook() {
        TXPButton b(QStringLiteral("确认(D)"));
        b.setButtonStyle(TXPButton::bsStandard);
        b.setColor(colorFromBgr(kNormalButtonColor));
        const QImage img = b.grab().toImage();
        // The corner pixel belongs to the border, while (2, 2) is already inside it and shows the
        // face colour.
        QCOMPARE(QColor(img.pixel(0, 0)), b.borderColor());
        QCOMPARE(QColor(img.pixel(2, 2)), QColor(231, 242, 254));
    }

    void lineEdit() {
        QWidget parent;
        parent.resize(200, 40);
        TLineEdit e(&parent);
        e.setGeometry(10, 10, 120, 20);
        QCOMPARE(e.lineColor(), QColor(Qt::black));
        QVERIFY(!e.hasFrame());
        parent.show();
        QImage img = e.grab().toImage();
        // The control is 20 high, so row 19 is its last one, where the line is drawn; x 60 is
        // halfway along.
        QCOMPARE(QColor(img.pixel(60, 19)), QColor(Qt::black));
        e.setLineColor(Qt::red);
        // The first image is only a snapshot, so the new colour needs a second grab.
        img = e.grab().toImage();
        QCOMPARE(QColor(img.pixel(60, 19)), QColor(Qt::red));
    }
};

QUILLON_TEST(ControlsTest);
#include "tst_controls.moc"
