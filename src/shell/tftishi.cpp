/*
 * Shows a message or a question as a modal dialog and tells the caller whether it was confirmed.
 * One kept dialog is refilled for each prompt, centred over the main window when that is visible,
 * and then run. The kind is held as text in a hidden label, from which icon and buttons are chosen
 * when the prompt is filled and again when it is shown. Longer text goes into a read-only box
 * between the message and the buttons.
 */
#include "shell/tftishi.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QStyle>

#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/formlayout.h"
#include "shell/mainhost.h"
#include "shell/routines.h"

namespace quillon {

TFtishi::TFtishi(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Ftishi"));
    setWindowTitle(QStringLiteral("提示"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    LeiXing = new QLabel(this);
    LeiXing->setObjectName(QStringLiteral("LeiXing"));
    LeiXing->hide();
    NeiRong = new QLabel(this);
    NeiRong->setObjectName(QStringLiteral("NeiRong"));
    // Plain text keeps a message containing something like <b> literal; the label would otherwise
    // guess the format and might render it as markup.
    NeiRong->setTextFormat(Qt::PlainText);
    Details = new QPlainTextEdit(this);
    Details->setObjectName(QStringLiteral("Details"));
    Details->setReadOnly(true);
    Details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Details->setFocusPolicy(Qt::ClickFocus);
    Details->hide();
    const int icon = ScaleSize(32);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(icon, icon));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(icon, icon));
    DownPanel = new QFrame(this);
    DownPanel->setObjectName(QStringLiteral("DownPanel"));
    // Without tracking, moves arrive only while a mouse button is held, and eventFilter could not
    // clear the hot colour once the pointer is back on the panel.
    DownPanel->setMouseTracking(true);
    DownPanel->installEventFilter(this);
    QD = kit::button<TXPButton>(DownPanel, "QD", QStringLiteral("确认(D)"), this, &QDialog::accept);
    TC = kit::button<TXPButton>(DownPanel, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {QD, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->resize(ScaleSize(75), ScaleSize(30));
        connect(b, &TXPButton::mouseEntered, this, [this, b] { setHot(b); });
    }
    setHot(nullptr);
    // Ctrl with the letter of the caption, as the captions promise.
    auto* ctrlD = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    connect(ctrlD, &QShortcut::activated, QD, &TXPButton::click);
    auto* ctrlQ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(ctrlQ, &QShortcut::activated, this, &QDialog::reject);
    resize(ScaleSize(380), ScaleSize(170));
}

TFtishi* TFtishi::instance() {
    // The pointer clears itself if the dialog is destroyed, so the next call makes a new one
    // instead of using a dead object.
    static QPointer<TFtishi> kept;
    if (!kept)
        kept = new TFtishi(nullptr);
    return kept;
}

bool TFtishi::ShowPrompt(PromptKind kind, const QString& message) {
    TFtishi* w = instance();
    w->prepare(kind, message);
    // The position depends on the size set by prepare, so this must follow it. A 380 by 170 dialog
    // over a main window centred at (800, 500) goes to (611, 416).
    if (auto* main = dynamic_cast<QWidget*>(mainHost()); main && main->isVisible())
        w->move(main->geometry().center() - w->rect().center());
    return w->exec() == QDialog::Accepted;
}

void TFtishi::prepare(PromptKind kind, const QString& message) {
    LeiXing->setText(promptKindName(kind));
    cautious_ = kind == PromptKind::CautiousQuestion;
    // The first mark splits the message: if the mark were |, "Failed|code 5" would show "Failed"
    // and put "code 5" in the box.
    const qsizetype mark = message.indexOf(kDetailsMark);
    const QString shown = mark < 0 ? message : message.left(mark);
    QString text = WrapPromptText(shown);
    // Wrapping only inserts line breaks, unless it cut the text.
    const bool cut =
        QString(text).remove(QLatin1String("\r\n")) != QString(shown).remove(QLatin1String("\r\n"));
    // The line ends are changed only after the comparison above, which strips the two-character
    // form alone.
    NeiRong->setText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    NeiRong->adjustSize();
    const bool details = cut || mark >= 0;
    Details->setPlainText(!details ? QString() : mark < 0 ? message : message.mid(mark + 1));
    Details->setVisible(details);
    resize(ScaleSize(details ? 460 : 380), ScaleSize(details ? 320 : 170));
    applyKind();
    // Called directly because a resize to the same size, or of a hidden dialog, brings no
    // immediate resizeEvent.
    layoutControls();
}

// Hides everything first, since the kept dialog still has the icon and buttons of its last prompt.
// A kind name other than these two leaves them all hidden.
void TFtishi::applyKind() {
    for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Image2),
                       static_cast<QWidget*>(QD), static_cast<QWidget*>(TC)})
        w->hide();
    const QString kind = LeiXing->text().toUpper();
    if (kind == QLatin1String("ASTERISK")) {
        Image1->show();
        QD->show();
    } else if (kind == QLatin1String("QUESTION")) {
        Image2->show();
        QD->show();
        TC->show();
    }
}

// A cautious question puts the focus on TC, so a hasty Enter rejects instead of confirming.
void TFtishi::showEvent(QShowEvent* e) {
    applyKind();
    layoutControls();
    setHot(nullptr);
    QDialog::showEvent(e);
    // Enter presses the focused button.
    (cautious_ ? TC : QD)->setFocus();
}

void TFtishi::resizeEvent(QResizeEvent* e) {
    layoutControls();
    QDialog::resizeEvent(e);
}

void TFtishi::layoutControls() {
    const int w = width();
    Image1->setGeometry(8, 10, Image1->sizeHint().width(), Image1->sizeHint().height());
    Image2->setGeometry(Image1->geometry());
    NeiRong->move(58, 20);
    const int panelHeight = ScaleSize(50);
    DownPanel->setGeometry(0, height() - panelHeight, w, panelHeight);
    // The box starts below whichever reaches lower, text or icon, and its height stops at zero
    // when a long text leaves no room.
    const int detailsTop = qMax(NeiRong->geometry().bottom(), Image1->geometry().bottom()) + 10;
    Details->setGeometry(8, detailsTop, w - 16, qMax(0, DownPanel->y() - detailsTop - 6));
    const int half = RoundHalfUp(w / 2.0);
    // isVisibleTo is true for a button that will appear with the dialog, so the layout also works
    // before the show, when isVisible would be false. Unscaled at width 380, the pair sits at 118
    // and 194, a lone QD at 154.
    if (TC->isVisibleTo(this)) {
        QD->move(half - ScaleSize(72), 10);
        TC->move(QD->x() + QD->width() + 1, 10);
    } else {
        QD->move(half - ScaleSize(36), 10);
    }
}

// At most one button is hot; null returns both to the normal colour.
void TFtishi::setHot(TXPButton* hot) {
    for (TXPButton* b : {QD, TC})
        b->setColor(colorFromBgr(b == hot ? kHotButtonColor : kNormalButtonColor));
}

bool TFtishi::eventFilter(QObject* watched, QEvent* e) {
    if (watched == DownPanel && e->type() == QEvent::MouseMove)
        setHot(nullptr);
    // The filter only observes, so the panel still receives its mouse moves.
    return QDialog::eventFilter(watched, e);
}

}  // namespace quillon
