/*
 * Declares the shell's hand-made widgets: a push button built straight on QWidget, a line edit
 * with an underline, and a helper that colours a row of buttons as the mouse moves over them.
 * Because QWidget gives the button no click behaviour, it overrides the mouse, key, focus and
 * paint events itself and reports through its own signals. Its fields fall into two groups: the
 * look and role set through the properties, and the momentary state (pressed, hot, shortcut,
 * watched window) that is changed by private methods.
 */
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QPixmap>
#include <QWidget>

namespace quillon {

// Colour numbers as the forms give them: 0x00BBGGRR.
QColor colorFromBgr(int value);
// In the order given above, 15958531 is 0xF38203: blue 243, green 130, red 3. Passed to a function
// that expects red in the high byte it would come out orange instead of blue.
inline constexpr int kHotButtonColor = 15958531;
// 16708327 is 0xFEF2E7: blue 254, green 242, red 231, a very pale blue.
inline constexpr int kNormalButtonColor = 16708327;

// The program's push button: plain, gradient and three XP styles, predefined kinds with
// caption and modal result, an optional glyph strip, hover ("hot") and pressed looks.
class TXPButton : public QWidget {
    Q_OBJECT
public:
    enum ButtonStyle { bsStandard, bsGradient, bsXPBlue, bsXPArgent, bsXPGreen };
    enum ButtonKind {
        bkCustom,
        bkOK,
        bkCancel,
        bkHelp,
        bkYes,
        bkNo,
        bkClose,
        bkAbort,
        bkRetry,
        bkIgnore,
        bkAll,
        bkOpen,
        bkNew,
        bkCopy,
        bkCut,
        bkEdit,
        bkDelete,
        bkPaste,
        bkFind,
        bkUndo,
        bkRedo,
        bkSave,
        bkCheck,
        bkPrinter,
        bkExit,
        bkHelps,
        bkAbout,
        bkCalculate,
        bkSearch,
        bkInformation,
        bkPassWord,
        bkStart,
        bkPrevious,
        bkNext,
        bkEnd,
        bkQuestion,
        bkSaveto,
        bkChart,
        bkDesign,
        bkPreview,
        bkRefresh,
        bkPropertiy
    };
    enum ButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
    // The modal results a button hands to its dialog.
    enum ModalResult {
        // These numbers are not QDialog's result codes: mrOk happens to equal QDialog::Accepted
        // (1), but mrCancel is 2 while QDialog::Rejected is 0. Compare a result with this enum,
        // not with Qt's.
        mrNone = 0,
        mrOk = 1,
        mrCancel = 2,
        mrAbort = 3,
        mrRetry = 4,
        mrIgnore = 5,
        mrYes = 6,
        mrNo = 7,
        mrAll = 8
    };
    // Hover is not one of these states. It is kept apart in hot_, so a button can be Up and hot at
    // the same time.
    enum DrawState { Up, Disabled, Down };

    explicit TXPButton(QWidget* parent = nullptr);
    TXPButton(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& c);
    bool borderDraw() const { return borderDraw_; }
    void setBorderDraw(bool on);
    ButtonStyle buttonStyle() const { return style_; }
    void setButtonStyle(ButtonStyle s);
    QColor gradientBeginColor() const { return gradBegin_; }
    void setGradientBeginColor(const QColor& c);
    QColor gradientEndColor() const { return gradEnd_; }
    void setGradientEndColor(const QColor& c);
    ButtonKind kind() const { return kind_; }
    void setKind(ButtonKind k);
    QPixmap glyph() const { return glyph_; }
    void setGlyph(const QPixmap& p);
    int numGlyphs() const { return numGlyphs_; }
    void setNumGlyphs(int n);
    ButtonLayout glyphLayout() const { return layout_; }
    void setGlyphLayout(ButtonLayout l);
    int margin() const { return margin_; }
    void setMargin(int m);
    int spacing() const { return spacing_; }
    void setSpacing(int s);
    ModalResult modalResult() const { return modalResult_; }
    // Only stores the value; it neither clicks the button nor closes a dialog.
    void setModalResult(ModalResult r) { modalResult_ = r; }
    bool isDefault() const { return default_; }
    void setDefault(bool on);
    bool isCancel() const { return cancel_; }
    void setCancel(bool on);
    bool canDrawFocus() const { return canDrawFocus_; }
    // Stores the flag without asking for a repaint, so call update() as well when a change has to
    // show at once.
    void setCanDrawFocus(bool on) { canDrawFocus_ = on; }

    DrawState drawState() const { return state_; }
    bool isHot() const { return hot_; }

    // Clicks the button as the user would (kinds and modal result included).
    void click();

Q_SIGNALS:
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // Qt delivers the second press of a fast pair as a double click instead of a press. Passing it
    // on lets two quick clicks count as two presses.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    // Qt reports enabling and disabling here, as QEvent::EnabledChange; there is no separate
    // handler for it.
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // Shortcuts grabbed with QWidget::grabShortcut arrive as QEvent::Shortcut, for which QWidget
    // has no handler of its own, so they can be seen only here.
    bool event(QEvent* e) override;
    // Receives another object's events once this button is installed as its filter. Returning true
    // keeps an event from reaching that object.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void setHot(bool on);
    void setDrawState(DrawState s);
    void updateMnemonic();
    void watchWindowKeys();

    QString caption_;
    // A default QColor is invalid, so this and the other three colours without an initial value
    // have no usable value until a constructor or setter supplies one.
    QColor color_;
    QColor borderColor_;
    bool borderDraw_ = true;
    ButtonStyle style_ = bsGradient;
    QColor gradBegin_;
    QColor gradEnd_;
    ButtonKind kind_ = bkCustom;
    QPixmap glyph_;
    int numGlyphs_ = 1;
    ButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
    ModalResult modalResult_ = mrNone;
    bool default_ = false;
    bool cancel_ = false;
    bool canDrawFocus_ = true;

    DrawState state_ = Up;
    bool hot_ = false;
    bool dragging_ = false;
    int shortcutId_ = 0;
    // A plain pointer: the button neither owns the window nor is told through it when the window
    // goes.
    QWidget* watchedWindow_ = nullptr;
};

// The underline edit: no border, the parent's background, a line in LineColor along the
// bottom edge.
class TLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TLineEdit(QWidget* parent = nullptr);
    QColor lineColor() const { return lineColor_; }
    void setLineColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor lineColor_ = Qt::black;
};

// The hover colouring of a window's row of buttons: the one under the mouse hot, the others
// normal.
void colourButtonsOnHover(const QList<TXPButton*>& buttons);

}  // namespace quillon
