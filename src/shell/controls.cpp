/*
 * Paints a push button entirely by itself and turns mouse, keyboard, mnemonic and the window's
 * Enter and Escape into clicks; an underlined line edit and a hover colouring for groups of
 * buttons come with it. The input handlers keep a draw state, a hot flag and a drag flag and ask
 * for a repaint, and paintEvent() derives the look from the first two, the style, the glyph and
 * the caption. Each way of activating the button ends in click(), which closes the window, or
 * emits clicked() and then ends a surrounding dialog.
 */
#include "shell/controls.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/widgets/formkit.h"

namespace quillon {

// The lowest byte is red: 8623776 is 0x8396A0 and gives red 160, green 150, blue 131. Bits above
// the lowest 24 are ignored.
QColor colorFromBgr(int value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace {

// The caption is UTF-8 and has to be decoded as such, which setKind() does.
struct KindInfo {
    const char* caption;
    TXPButton::ModalResult result;
};

// Caption and modal result per kind, in the order of ButtonKind from bkOK on.
constexpr KindInfo kKinds[] = {
    {"确定", TXPButton::mrOk},     {"取消", TXPButton::mrCancel}, {"帮助", TXPButton::mrNone},
    {"是", TXPButton::mrYes},      {"否", TXPButton::mrNo},       {"关闭", TXPButton::mrNone},
    {"放弃", TXPButton::mrAbort},  {"重试", TXPButton::mrRetry},  {"忽略", TXPButton::mrIgnore},
    {"全部", TXPButton::mrAll},    {"打开", TXPButton::mrNone},   {"新建", TXPButton::mrNone},
    {"复制", TXPButton::mrNone},   {"剪切", TXPButton::mrNone},   {"修改", TXPButton::mrNone},
    {"删除", TXPButton::mrNone},   {"粘贴", TXPButton::mrNone},   {"查找", TXPButton::mrNone},
    {"撤消", TXPButton::mrNone},   {"重做", TXPButton::mrNone},   {"保存", TXPButton::mrNone},
    {"检查", TXPButton::mrNone},   {"打印", TXPButton::mrNone},   {"退出", TXPButton::mrNone},
    {"帮助", TXPButton::mrNone},   {"关于", TXPButton::mrNone},   {"计算", TXPButton::mrNone},
    {"查找", TXPButton::mrNone},   {"信息", TXPButton::mrNone},   {"口令", TXPButton::mrNone},
    {"第一条", TXPButton::mrNone}, {"前一条", TXPButton::mrNone}, {"后一条", TXPButton::mrNone},
    {"末一条", TXPButton::mrNone}, {"问题", TXPButton::mrNone},   {"另存为", TXPButton::mrNone},
    {"图表", TXPButton::mrNone},   {"设计", TXPButton::mrNone},   {"预览", TXPButton::mrNone},
    {"刷新", TXPButton::mrNone},   {"属性", TXPButton::mrNone},
};

// The colours of one XP look. In hot and focus, entry 0 is the top line, 1 the line below it and
// the start of the side gradient, 2 the end of that gradient, and 3 the bottom line.
struct XpScheme {
    QColor outline, corner, faceTop, faceBottom;
    QColor hot[4], focus[4], light1, light2, shade[3];
};

// A style other than green and argent gets the blue colours. Argent differs from blue only in
// faceBottom and shade; the hot colours are the same for all.
XpScheme scheme(TXPButton::ButtonStyle style) {
    XpScheme s;
    const bool green = style == TXPButton::bsXPGreen;
    s.outline = green ? QColor(55, 98, 6) : QColor(0, 60, 116);
    s.corner = green ? QColor(117, 137, 91) : QColor(123, 149, 169);
    s.faceTop = green ? QColor(255, 255, 246) : QColor(255, 255, 255);
    s.faceBottom =
        green ? QColor(194, 205, 149)
              : (style == TXPButton::bsXPArgent ? QColor(205, 204, 223) : QColor(224, 230, 211));
    const QColor hot[4] = {{251, 220, 147}, {253, 216, 137}, {230, 161, 50}, {229, 151, 0}};
    const QColor focusBlue[4] = {
        {206, 231, 255}, {155, 212, 246}, {137, 173, 228}, {105, 130, 238}};
    const QColor focusGreen[4] = {{210, 228, 184}, {177, 208, 128}, {135, 201, 84}, {135, 180, 54}};
    for (int i = 0; i < 4; ++i) {
        s.hot[i] = hot[i];
        s.focus[i] = green ? focusGreen[i] : focusBlue[i];
    }
    s.light1 = QColor(255, 255, 255);
    s.light2 = QColor(254, 254, 254);
    const QColor shadeBlue[3] = {{224, 230, 211}, {224, 230, 208}, {224, 230, 204}};
    const QColor shadeArgent[3] = {{202, 196, 224}, {199, 192, 224}, {197, 190, 224}};
    const QColor shadeGreen[3] = {{205, 200, 149}, {205, 198, 149}, {205, 194, 149}};
    for (int i = 0; i < 3; ++i)
        s.shade[i] = green ? shadeGreen[i]
                           : (style == TXPButton::bsXPArgent ? shadeArgent[i] : shadeBlue[i]);
    return s;
}

// Row a of n between b and e, each channel with integer division towards zero.
QColor gradientColor(const QColor& b, const QColor& e, int a, int n) {
    // Keeps the divisions below from dividing by zero.
    if (n <= 0)
        return b;
    // From 255 to 192 over 28 rows, row 1 is 255 + 1 * -63 / 28 = 253 and row 28 is exactly 192.
    return QColor(b.red() + a * (e.red() - b.red()) / n,
                  b.green() + a * (e.green() - b.green()) / n,
                  b.blue() + a * (e.blue() - b.blue()) / n);
}

// Fills r except for a border one pixel wide, which the caller has to paint. Rows count from 1, so
// the last one has exactly the colour e and the first is already a step away from b.
void gradientFill(QPainter& p, const QRect& r, const QColor& b, const QColor& e) {
    const QRect in = r.adjusted(1, 1, -1, -1);
    const int n = in.height();
    for (int k = 0; k < n; ++k) {
        p.setPen(gradientColor(b, e, k + 1, n));
        p.drawLine(in.left(), in.top() + k, in.right(), in.top() + k);
    }
}

void frame3d(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, so the top right and bottom left corner pixels take this colour.
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Rectangles here are Windows-style: right and bottom exclusive.
void xpEdges(QPainter& p, const QRect& r, const QColor& c1, const QColor& c2, const QColor& c3,
             const QColor& c4, const QColor& a) {
    // Taken from the width and height because QRect::right() and bottom() name the last pixel
    // inside, one less than needed here.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(),
              bottom = r.top() + r.height();
    // x2 is exclusive but drawLine() paints its end point, hence the - 1. On a button 75 wide the
    // first line below covers x from 2 to 72.
    auto line = [&p](const QColor& c, int x1, int y, int x2) {
        p.setPen(c);
        p.drawLine(x1, y, x2 - 1, y);
    };
    line(c1, left + 2, top + 1, right - 2);
    line(a, left + 1, top + 2, right - 1);
    // An invalid c4 leaves this row of the face alone; the hot and focus edges make use of that.
    if (c4.isValid())
        line(c4, left + 1, bottom - 4, right - 1);
    line(c3, left + 1, bottom - 3, right - 1);
    line(c2, left + 2, bottom - 2, right - 2);
    // The rows from top + 2 to bottom - 3, 26 of them at a height of 30. Each gets four pixels at
    // either side, painted over the ends of the lines above.
    const int h = bottom - 2 - (top + 2);
    for (int k = 0; k < h; ++k) {
        p.setPen(gradientColor(a, c3, k, h));
        p.drawLine(left + 1, top + 2 + k, left + 4, top + 2 + k);
        p.drawLine(right - 5, top + 2 + k, right - 2, top + 2 + k);
    }
}

// Paints outline, face, edges and corners in this order, each over the one before. A disabled
// button differs from a raised one only in its outline.
void xpFace(QPainter& p, const QRect& r, const XpScheme& s, TXPButton::DrawState state,
            const QPalette& pal) {
    const bool down = state == TXPButton::Down;
    p.setPen(state == TXPButton::Disabled ? pal.color(QPalette::Dark) : s.outline);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 3, 3);
    // Fits between the lines of xpEdges(). At a height of 30 the gradient, which leaves out its
    // own border, fills rows 3 to 25; the edges take rows 1, 2 and 26 to 28, the outline 0 and 29.
    const QRect face(r.left(), r.top() + 2, r.width(), r.height() - 5);
    gradientFill(p, face, down ? s.faceBottom : s.faceTop, down ? s.faceTop : s.faceBottom);
    // Pressed, the gradient runs the other way and the dark shades move to the top, so the face
    // looks sunken.
    if (down)
        xpEdges(p, r, s.shade[2], s.light2, s.light1, s.light1, s.shade[1]);
    else
        xpEdges(p, r, s.light1, s.shade[2], s.shade[1], s.shade[0], s.light2);
    // One pixel inside each corner, painted last so that neither outline nor edges cover it.
    p.setPen(s.corner);
    const int right = r.right(), bottom = r.bottom();
    p.drawPoint(r.left() + 1, r.top() + 1);
    p.drawPoint(right - 1, r.top() + 1);
    p.drawPoint(r.left() + 1, bottom - 1);
    p.drawPoint(right - 1, bottom - 1);
}

// Makes each pixel that has the colour of the bottom left one transparent. It expects a single
// frame, not the whole strip, so that each frame goes by its own corner.
QPixmap transparentGlyph(const QPixmap& frame) {
    if (frame.isNull())
        return frame;
    const QImage img = frame.toImage();
    QPixmap out = frame;
    out.setMask(QBitmap::fromImage(img.createMaskFromColor(img.pixel(0, img.height() - 1))));
    return out;
}

}  // namespace

TXPButton::TXPButton(QWidget* parent) : TXPButton(QStringLiteral("XPButton"), parent) {}

TXPButton::TXPButton(const QString& caption, QWidget* parent) : QWidget(parent) {
    color_ = palette().color(QPalette::Button);
    // These numbers are in the byte order of colorFromBgr(); the two gradient colours are white
    // and a grey of 192 per channel.
    borderColor_ = colorFromBgr(8623776);
    gradBegin_ = colorFromBgr(16777215);
    gradEnd_ = colorFromBgr(12632256);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    resize(75, 30);
    setCaption(caption);
}

// A new caption may bring another mnemonic, so the shortcut is registered anew each time.
void TXPButton::setCaption(const QString& text) {
    caption_ = text;
    updateMnemonic();
    update();
}

void TXPButton::setColor(const QColor& c) {
    color_ = c;
    update();
}
void TXPButton::setBorderColor(const QColor& c) {
    borderColor_ = c;
    update();
}
void TXPButton::setBorderDraw(bool on) {
    borderDraw_ = on;
    update();
}
void TXPButton::setButtonStyle(ButtonStyle s) {
    style_ = s;
    // Overrides an earlier setBorderDraw(), so a border setting of one's own has to follow the
    // style.
    borderDraw_ = s == bsStandard || s == bsGradient;
    update();
}
void TXPButton::setGradientBeginColor(const QColor& c) {
    gradBegin_ = c;
    update();
}
void TXPButton::setGradientEndColor(const QColor& c) {
    gradEnd_ = c;
    update();
}

// Replaces caption, glyph count and modal result together, so own values have to be set
// afterwards. bkCustom changes none of them and keeps what an earlier kind has set.
void TXPButton::setKind(ButtonKind k) {
    kind_ = k;
    if (k == bkCustom)
        return;
    // The table has no entry for bkCustom, so bkOK is index 0. A new kind needs its row at the
    // matching place.
    const KindInfo& info = kKinds[k - bkOK];
    numGlyphs_ = k <= bkAll ? 2 : 1;
    setCaption(QString::fromUtf8(info.caption));
    modalResult_ = info.result;
}

// Takes the glyph as a strip of square frames: 32 x 16 gives two. 80 x 16 would give five, more
// than the four allowed, and counts as one wide picture. When the width is no multiple of the
// height, the earlier count stays.
void TXPButton::setGlyph(const QPixmap& p) {
    glyph_ = p;
    if (!p.isNull() && p.height() > 0 && p.width() % p.height() == 0) {
        const int n = p.width() / p.height();
        numGlyphs_ = n > 4 ? 1 : n;
    }
    update();
}

void TXPButton::setNumGlyphs(int n) {
    numGlyphs_ = qBound(1, n, 4);
    update();
}
void TXPButton::setGlyphLayout(ButtonLayout l) {
    layout_ = l;
    update();
}
void TXPButton::setMargin(int m) {
    // -1 asks for an automatic margin, see the layout in paintEvent(); anything lower is ignored
    // and the old value stays.
    if (m < -1)
        return;
    margin_ = m;
    update();
}
void TXPButton::setSpacing(int s) {
    spacing_ = s;
    update();
}

// Switching it off leaves the event filter in place; eventFilter() looks at the flag on each key.
void TXPButton::setDefault(bool on) {
    default_ = on;
    watchWindowKeys();
}
void TXPButton::setCancel(bool on) {
    cancel_ = on;
    watchWindowKeys();
}

// The old shortcut is released first, or its letter would go on clicking the button. An id of 0
// means that none is registered.
void TXPButton::updateMnemonic() {
    if (shortcutId_)
        releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    const QKeySequence seq = kit::accelerator(caption_);
    if (!seq.isEmpty())
        shortcutId_ = grabShortcut(seq);
}

void TXPButton::watchWindowKeys() {
    QWidget* w = window();
    // A button without a parent is its own window and has nothing to watch yet; showEvent() tries
    // again. The second test keeps the filter from being installed anew on the same window.
    if (w == this || w == watchedWindow_)
        return;
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = w;
    w->installEventFilter(this);
}

// Catches a button that was marked default or cancel before it was put into its final window.
void TXPButton::showEvent(QShowEvent* e) {
    if (default_ || cancel_)
        watchWindowKeys();
    QWidget::showEvent(e);
}

// Sees the keys that reach the window because the focused widget did not take them. A focused
// button that accepts Enter in keyPressEvent() therefore wins over the default button.
bool TXPButton::eventFilter(QObject* watched, QEvent* e) {
    if (watched == watchedWindow_ && e->type() == QEvent::KeyPress && isEnabled()) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && default_) {
            click();
            // Swallows the key, so that a dialog does not also act on Enter or Escape by itself.
            return true;
        }
        // Escape counts only without modifiers, and only for a button that is visible and can take
        // the focus.
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier && cancel_ &&
            isVisible() && focusPolicy() != Qt::NoFocus) {
            click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

bool TXPButton::event(QEvent* e) {
    // Sent by Qt for the mnemonic from updateMnemonic(). A disabled button takes the event too,
    // but does nothing with it.
    if (e->type() == QEvent::Shortcut) {
        if (isEnabled()) {
            setDrawState(Up);
            setFocus(Qt::ShortcutFocusReason);
            click();
        }
        return true;
    }
    return QWidget::event(e);
}

void TXPButton::setHot(bool on) {
    if (hot_ == on)
        return;
    hot_ = on;
    update();
}

void TXPButton::setDrawState(DrawState s) {
    if (state_ == s)
        return;
    state_ = s;
    update();
}

void TXPButton::click() {
    if (!isEnabled())
        return;
    // A close button only closes its window: clicked() is not emitted and the modal result plays
    // no part.
    if (kind_ == bkClose) {
        window()->close();
        return;
    }
    Q_EMIT clicked();
    // Looked at after clicked(), so the handlers have run before the dialog ends. mrCancel becomes
    // QDialog::Rejected, other results are passed on as their own number, and in a window that is
    // no QDialog nothing more happens.
    if (modalResult_ != mrNone)
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->done(modalResult_ == mrCancel ? QDialog::Rejected : int(modalResult_));
}

void TXPButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !isEnabled())
        return;
    // Tells the move and release handlers that the press began on this button.
    dragging_ = true;
    setFocus(Qt::MouseFocusReason);
    setDrawState(Down);
}

void TXPButton::mouseMoveEvent(QMouseEvent* e) {
    const bool inside = rect().contains(e->position().toPoint());
    if (inside && isEnabled())
        setHot(true);
    // Dragging off the button raises it and dragging back presses it again, as the moves keep
    // coming while the mouse button is held.
    if (dragging_)
        setDrawState(inside ? Down : Up);
}

void TXPButton::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragging_ || e->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    // A release outside the button drops the click.
    const bool inside = rect().contains(e->position().toPoint());
    // Raised before click(), or the button would stay drawn pressed while a handler runs a modal
    // dialog.
    setDrawState(Up);
    setHot(false);
    if (inside)
        click();
    // The click may have closed or destroyed the window; only the look is brought up to date.
    setHot(inside && isEnabled() && isVisible());
}

void TXPButton::keyPressEvent(QKeyEvent* e) {
    const bool trigger =
        e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Auto-repeat is left out so that a held key clicks once, and a button already pressed does
    // not start over. Other keys go to the base class and from there on to the parent.
    if (trigger && !e->isAutoRepeat() && isEnabled() && state_ == Up) {
        setDrawState(Down);
        return;
    }
    QWidget::keyPressEvent(e);
}

void TXPButton::keyReleaseEvent(QKeyEvent* e) {
    const bool trigger =
        e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The click comes on release, as with the mouse, and only if the button is still down.
    if (trigger && !e->isAutoRepeat() && state_ == Down) {
        setDrawState(Up);
        click();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void TXPButton::enterEvent(QEnterEvent* e) {
    // Only the hot look depends on being enabled; the signal below is emitted either way.
    if (isEnabled())
        setHot(true);
    Q_EMIT mouseEntered();
    QWidget::enterEvent(e);
}

void TXPButton::leaveEvent(QEvent* e) {
    setHot(false);
    Q_EMIT mouseLeft();
    QWidget::leaveEvent(e);
}

void TXPButton::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            hot_ = false;
            // Ends a press in progress, so the release that follows does not click.
            dragging_ = false;
            state_ = Disabled;
        } else if (state_ == Disabled) {
            state_ = Up;
        }
        update();
    }
    QWidget::changeEvent(e);
}

void TXPButton::focusInEvent(QFocusEvent* e) {
    update();
    QWidget::focusInEvent(e);
}
void TXPButton::focusOutEvent(QFocusEvent* e) {
    update();
    QWidget::focusOutEvent(e);
}

// Places glyph and caption along one axis first, then paints background, glyph, caption and focus
// over each other. The numbers below are for a button 75 wide with a glyph of 16 and a caption of
// 24.
void TXPButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const QPalette& pal = palette();
    const QColor highlight = pal.color(QPalette::Light), shadow = pal.color(QPalette::Dark);
    const bool down = state_ == Down, disabled = state_ == Disabled;

    // Layout of glyph and caption.
    QString text = caption_;
    // Drops the mnemonic mark for measuring, and one of a doubled pair: "A&&B" is measured as
    // "A&B". The caption itself is drawn with its marks, which Qt interprets.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const QSize textSize =
        caption_.isEmpty() ? QSize(0, 0) : fontMetrics().size(Qt::TextSingleLine, text);
    const int frames = qMax(1, numGlyphs_);
    const QSize glyphSize =
        glyph_.isNull() ? QSize(0, 0) : QSize(glyph_.width() / frames, glyph_.height());
    const bool horizontal = layout_ == blGlyphLeft || layout_ == blGlyphRight;
    const int extent = horizontal ? r.width() : r.height();
    const int gLen = horizontal ? glyphSize.width() : glyphSize.height();
    const int tLen = horizontal ? textSize.width() : textSize.height();
    // There is nothing to keep apart when glyph or caption is missing.
    int spacing = (glyph_.isNull() || caption_.isEmpty()) ? 0 : spacing_;
    int margin = margin_;
    // Both automatic: what is left is split into three equal parts, (75 - 16 - 24) / 3 = 11 for
    // margin and spacing each.
    if (margin == -1 && spacing_ == -1 && spacing != 0) {
        margin = spacing = (extent - gLen - tLen) / 3;
    } else if (margin == -1) {
        if (spacing == -1)
            spacing = (extent - gLen - tLen) / 2;
        // Centres glyph and caption as one block: with a spacing of 4, (75 - 44) / 2 = 15.
        margin = (extent - (gLen + spacing + tLen)) / 2;
    } else if (spacing == -1) {
        // With a fixed margin of 5, the caption is centred in the rest: (75 - 5 - 16 - 24) / 2 =
        // 15.
        spacing = (extent - margin - gLen - tLen) / 2;
    }
    QPoint glyphPos;
    QRect textRect;
    // A pressed button moves its contents one pixel right and down.
    const int shift = down ? 1 : 0;
    if (horizontal) {
        const int gy = (r.height() - glyphSize.height()) / 2;
        if (layout_ == blGlyphLeft) {
            glyphPos = QPoint(margin, gy);
            textRect = QRect(margin + gLen + spacing, 0, tLen, r.height());
        } else {
            // In the right and bottom layouts the margin counts from the far edge, with the glyph
            // still outermost.
            glyphPos = QPoint(r.width() - margin - gLen, gy);
            textRect = QRect(r.width() - margin - gLen - spacing - tLen, 0, tLen, r.height());
        }
    } else {
        const int gx = (r.width() - glyphSize.width()) / 2;
        if (layout_ == blGlyphTop) {
            glyphPos = QPoint(gx, margin);
            textRect = QRect(0, margin + gLen + spacing, r.width(), tLen);
        } else {
            glyphPos = QPoint(gx, r.height() - margin - gLen);
            textRect = QRect(0, r.height() - margin - gLen - spacing - tLen, r.width(), tLen);
        }
    }
    glyphPos += QPoint(shift, shift);
    textRect.translate(shift, shift);

    // Background.
    const QRect frame = r.adjusted(0, 0, -1, -1);
    if (style_ == bsStandard) {
        p.fillRect(r, color_);
        // The order is the precedence: disabled before pressed, pressed before hot, and the plain
        // border last.
        if (disabled)
            frame3d(p, frame, borderColor_, borderColor_);
        else if (down)
            frame3d(p, frame, shadow, highlight);
        else if (hot_)
            frame3d(p, frame, highlight, shadow);
        else if (borderDraw_)
            frame3d(p, frame, borderColor_, borderColor_);
    } else if (style_ == bsGradient) {
        // gradientFill() leaves the outermost pixels out, so they get their colour here.
        p.fillRect(r, gradBegin_);
        if (disabled) {
            gradientFill(p, r, gradBegin_, gradEnd_);
            frame3d(p, frame, borderColor_, borderColor_);
        } else if (down) {
            gradientFill(p, r, gradEnd_, gradBegin_);
            frame3d(p, frame, shadow, highlight);
        } else if (hot_) {
            // With the initial end colour, each channel goes from 192 to 212 under the mouse.
            const QColor e((gradEnd_.red() + 20) % 256, (gradEnd_.green() + 20) % 256,
                           (gradEnd_.blue() + 20) % 256);
            gradientFill(p, r, gradBegin_, e);
            frame3d(p, frame, highlight, shadow);
        } else {
            gradientFill(p, r, gradBegin_, gradEnd_);
            if (borderDraw_)
                frame3d(p, frame, borderColor_, borderColor_);
        }
    } else {
        // Keeps the corners outside the rounded shape unpainted, so that the parent shows there.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(r.adjusted(0, 0, 1, 1)), 2, 2);
        p.setClipPath(clip);
        const XpScheme s = scheme(style_);
        xpFace(p, r, s, state_, pal);
        if (state_ == Up && hot_)
            xpEdges(p, r, s.hot[0], s.hot[3], s.hot[2], QColor(), s.hot[1]);
    }

    // Glyph.
    if (!glyph_.isNull()) {
        int index = 0;
        QPixmap frameMap;
        // A strip with a single frame has no disabled picture, so one is made from the shape of
        // the glyph.
        if (disabled && frames == 1) {
            const QPixmap src =
                transparentGlyph(glyph_.copy(0, 0, glyphSize.width(), glyphSize.height()));
            // The glyph's shape in one colour: highlight offset by (1,1), shadow in place.
            const auto mono = [&src](const QColor& c) {
                QPixmap out(src.size());
                out.fill(Qt::transparent);
                QPainter mp(&out);
                mp.setClipRegion(src.mask().isNull() ? QRegion(src.rect()) : QRegion(src.mask()));
                mp.fillRect(src.rect(), c);
                return out;
            };
            p.drawPixmap(glyphPos + QPoint(1, 1), mono(highlight));
            frameMap = mono(shadow);
        } else {
            // Frame 1 is the disabled picture and frame 2 the pressed one. With only two frames a
            // pressed button keeps frame 0.
            if (disabled)
                index = 1;
            else if (down && frames >= 3)
                index = 2;
            frameMap = transparentGlyph(
                glyph_.copy(index * glyphSize.width(), 0, glyphSize.width(), glyphSize.height()));
        }
        p.drawPixmap(glyphPos, frameMap);
    }

    // Caption.
    if (!caption_.isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
        if (disabled) {
            // The light copy goes first, one pixel right and down, so that the dark text over it
            // looks engraved.
            p.setPen(highlight);
            p.drawText(textRect.translated(1, 1), flags, caption_);
            p.setPen(shadow);
        } else {
            p.setPen(pal.color(QPalette::WindowText));
        }
        p.drawText(textRect, flags, caption_);
    }

    // Focus.
    if (hasFocus() && isEnabled() && canDrawFocus_) {
        // Lifts the rounded clip that the XP styles have set above.
        p.setClipping(false);
        // Relies on the XP styles coming last in the enum, from bsXPBlue on. A hot button keeps
        // its hot edges, which take the same place.
        if (style_ >= bsXPBlue && !hot_) {
            const XpScheme s = scheme(style_);
            xpEdges(p, r, s.focus[0], s.focus[3], s.focus[2], QColor(), s.focus[1]);
        }
        QPen pen(pal.color(QPalette::WindowText));
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Three pixels in from each side: drawRect() paints one pixel more than the width and
        // height, hence the 4 on the right and bottom.
        p.drawRect(r.adjusted(3, 3, -4, -4));
    }
}

TLineEdit::TLineEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    // The parent shows through: the edit reads as text on an underline.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    setAutoFillBackground(false);
}

void TLineEdit::setLineColor(const QColor& c) {
    lineColor_ = c;
    update();
}

void TLineEdit::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    QPainter p(this);
    p.setPen(lineColor_);
    // The last pixel row of the widget, painted after the text.
    p.drawLine(0, height() - 1, width(), height() - 1);
}

// Each enter or leave colours the whole list, so at most one button is ever hot. The handlers keep
// plain pointers to all the buttons, so these have to live as long as any of them can still be
// hovered.
void colourButtonsOnHover(const QList<TXPButton*>& buttons) {
    const auto paint = [buttons](const TXPButton* hot) {
        for (TXPButton* b : buttons)
            b->setColor(colorFromBgr(b == hot ? kHotButtonColor : kNormalButtonColor));
    };
    for (TXPButton* b : buttons) {
        QObject::connect(b, &TXPButton::mouseEntered, b, [paint, b] { paint(b); });
        QObject::connect(b, &TXPButton::mouseLeft, b, [paint] { paint(nullptr); });
    }
    // Gives all the buttons the normal colour before the mouse first gets there.
    paint(nullptr);
}

}  // namespace quillon
