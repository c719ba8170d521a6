/*
 * Shows a laid-out document one page at a time, with paging, zoom, printing and saving as PDF. The
 * window holds the page number and the zoom factor; PageView reads both through references and
 * hands the page to paintPage(). Paging and zooming end in showPage() or setZoom(), which bound
 * the new value and then call updateView() to refresh labels, view size and picture. Printing and
 * asking for a file name are left to the hooks, each of which may be missing.
 */
#include "platform/report/previewwindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/report/painter.h"
#include "platform/widgets/formkit.h"

namespace quillon::report {

namespace {

// Draws the current page straight onto the screen at the zoom's scale.
class PageView : public QWidget {
public:
    // All three are references to the window's own data, so a change of page or zoom shows at the
    // next repaint without being passed on.
    PageView(const Document& doc, const int& page, const double& zoom)
        : doc_(doc), page_(page), zoom_(zoom) {
        setAutoFillBackground(false);
    }
    // Dots per inch divided by 25.4 give dots per millimetre: at 96 dpi and zoom 1.0 that is about
    // 3.78, at zoom 2.0 about 7.56.
    double dotsPerMm() const { return zoom_ * logicalDpiX() / 25.4; }
    QSize sizeHint() const override {
        const double k = dotsPerMm();
        // At 3.78 dots per millimetre a page 210 mm wide takes about 794 dots, and the margins on
        // both sides add 32.
        return QSize(wholeDots(doc_.pageSize.width() * k) + 2 * kMargin,
                     wholeDots(doc_.pageSize.height() * k) + 2 * kMargin);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const double k = dotsPerMm();
        const QRect paper(kMargin, kMargin, wholeDots(doc_.pageSize.width() * k),
                          wholeDots(doc_.pageSize.height() * k));
        p.fillRect(paper.translated(3, 3), QColor(80, 80, 80));
        p.fillRect(paper, Qt::white);
        // paintPage() takes the page corner as the origin and works in device dots, so the painter
        // is moved but not scaled; the scale goes in as k.
        p.translate(paper.topLeft());
        paintPage(p, doc_, page_, k);
    }

private:
    static constexpr int kMargin = 16;
    const Document& doc_;
    const int& page_;
    const double& zoom_;
};

}  // namespace

// Keeps only a reference to the document, which must outlive the window. The view and the labels
// have to exist before updateView() at the end fills them.
PreviewWindow::PreviewWindow(const Document& doc, PreviewHooks hooks, QWidget* parent)
    : QDialog(parent), doc_(doc), hooks_(std::move(hooks)) {
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    using kit::button;
    auto* printButton =
        button(this, "PrintButton", QStringLiteral("打印(P)"), this, &PreviewWindow::printPages);
    auto* pdfButton =
        button(this, "PdfButton", QStringLiteral("存为PDF(S)"), this, &PreviewWindow::savePdf);
    auto* first =
        button(this, "FirstButton", QStringLiteral("首页"), this, [this] { showPage(0); });
    auto* prev =
        button(this, "PrevButton", QStringLiteral("上一页"), this, [this] { showPage(page_ - 1); });
    auto* next =
        button(this, "NextButton", QStringLiteral("下一页"), this, [this] { showPage(page_ + 1); });
    auto* last = button(this, "LastButton", QStringLiteral("末页"), this,
                        [this] { showPage(doc_.pageCount() - 1); });
    auto* zoomOut = button(this, "ZoomOutButton", QStringLiteral("缩小(-)"), this,
                           [this] { setZoom(zoom_ / 1.25); });
    auto* zoomIn = button(this, "ZoomInButton", QStringLiteral("放大(+)"), this,
                          [this] { setZoom(zoom_ * 1.25); });
    auto* fit = button(this, "FitButton", QStringLiteral("页宽"), this, &PreviewWindow::fitWidth);
    auto* close = button(this, "CloseButton", QStringLiteral("关闭(C)"), this, &QDialog::reject);
    // The keys work wherever the focus is, so the buttons never take it.
    for (QPushButton* b :
         {printButton, pdfButton, first, prev, next, last, zoomOut, zoomIn, fit, close})
        b->setFocusPolicy(Qt::NoFocus);
    const auto key = [](int k, Qt::KeyboardModifiers held, QPushButton* b) {
        return kit::KeyAction{k, held, [b] { b->click(); }};
    };
    keys_ = {key(Qt::Key_PageDown, Qt::NoModifier, next),
             key(Qt::Key_PageUp, Qt::NoModifier, prev),
             key(Qt::Key_Home, Qt::NoModifier, first),
             key(Qt::Key_End, Qt::NoModifier, last),
             key(Qt::Key_Plus, Qt::NoModifier, zoomIn),
             key(Qt::Key_Equal, Qt::NoModifier, zoomIn),
             key(Qt::Key_Minus, Qt::NoModifier, zoomOut),
             key(Qt::Key_P, Qt::ControlModifier, printButton),
             key(Qt::Key_S, Qt::ControlModifier, pdfButton),
             key(Qt::Key_C, Qt::ControlModifier, close)};
    pageLabel_ = kit::named<QLabel>(this, "PageLabel");
    zoomLabel_ = kit::named<QLabel>(this, "ZoomLabel");
    auto* bar = new QHBoxLayout;
    for (QWidget* w : {printButton, pdfButton})
        bar->addWidget(w);
    bar->addSpacing(16);
    for (QWidget* w : {first, prev})
        bar->addWidget(w);
    bar->addWidget(pageLabel_);
    for (QWidget* w : {next, last})
        bar->addWidget(w);
    bar->addSpacing(16);
    for (QWidget* w : {zoomOut, zoomIn, fit})
        bar->addWidget(w);
    bar->addWidget(zoomLabel_);
    bar->addStretch();
    bar->addWidget(close);

    view_ = new PageView(doc_, page_, zoom_);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);

    resize(1000, 760);
    updateView();
}

void PreviewWindow::showPage(int page) {
    // The paging buttons pass page_ - 1 or page_ + 1 unchecked and rely on this bound; a document
    // without pages gives 0.
    page_ = qBound(0, page, qMax(0, doc_.pageCount() - 1));
    updateView();
    scroll_->verticalScrollBar()->setValue(0);
}

void PreviewWindow::setZoom(double zoom) {
    // Steps of 1.25 stop at the limits: from 3.5 zooming in gives 4.0, not 4.375.
    zoom_ = qBound(0.25, zoom, 4.0);
    updateView();
}

void PreviewWindow::fitWidth() {
    const double dpmm = logicalDpiX() / 25.4;
    // The 40 dots cover the two margins of 16 and leave 8 spare. A viewport of 980 leaves 940, and
    // a 210 mm page at 96 dpi then gets a zoom of about 1.18.
    const int room = scroll_->viewport()->width() - 40;
    if (doc_.pageSize.width() > 0 && room > 0)
        setZoom(room / (doc_.pageSize.width() * dpmm));
}

void PreviewWindow::updateView() {
    pageLabel_->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(page_ + 1).arg(doc_.pageCount()));
    zoomLabel_->setText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
    view_->resize(view_->sizeHint());
    // A new page at the same zoom leaves the size as it was, and then resize() alone causes no
    // repaint.
    view_->update();
}

void PreviewWindow::printPages() {
    if (hooks_.print)
        hooks_.print(doc_);
}

void PreviewWindow::savePdf() {
    if (!hooks_.askPdfFile)
        return;
    QString path = hooks_.askPdfFile();
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    try {
        writePdf(doc_, path, windowTitle());
        if (hooks_.message)
            hooks_.message(QStringLiteral("已存为PDF文件：%1").arg(path));
    } catch (const ReportError& e) {
        if (hooks_.message)
            hooks_.message(e.message());
    }
}

void PreviewWindow::showEvent(QShowEvent* e) {
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window, and must not undo a size the user has set.
    if (!e->spontaneous())
        kit::fitToScreen(this);
    QDialog::showEvent(e);
}

void PreviewWindow::keyPressEvent(QKeyEvent* e) {
    // Keys that no entry takes go on to QDialog, where Escape closes the window.
    if (!kit::runKeyAction(keys_, e))
        QDialog::keyPressEvent(e);
}

}  // namespace quillon::report
