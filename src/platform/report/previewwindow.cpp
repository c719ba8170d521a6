#include "platform/report/previewwindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/report/painter.h"

namespace quillon::report {

namespace {

// Draws the current page straight onto the screen at the zoom's scale.
class PageView : public QWidget {
public:
    PageView(const Document& doc, const int& page, const double& zoom)
        : doc_(doc), page_(page), zoom_(zoom) {
        setAutoFillBackground(false);
    }
    double dotsPerMm() const { return zoom_ * logicalDpiX() / 25.4; }
    QSize sizeHint() const override {
        const double k = dotsPerMm();
        return QSize(int(doc_.pageSize.width() * k) + 2 * kMargin,
                     int(doc_.pageSize.height() * k) + 2 * kMargin);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const double k = dotsPerMm();
        const QRect paper(kMargin, kMargin, int(doc_.pageSize.width() * k),
                          int(doc_.pageSize.height() * k));
        p.fillRect(paper.translated(3, 3), QColor(80, 80, 80));
        p.fillRect(paper, Qt::white);
        p.translate(paper.topLeft());
        paintPage(p, doc_, page_, k);
    }

private:
    static constexpr int kMargin = 16;
    const Document& doc_;
    const int& page_;
    const double& zoom_;
};

QPushButton* button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

PreviewWindow::PreviewWindow(const Document& doc, PreviewHooks hooks, QWidget* parent)
    : QDialog(parent), doc_(doc), hooks_(std::move(hooks)) {
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto* bar = new QHBoxLayout;
    auto* printButton = button(QStringLiteral("打印(P)"), this);
    auto* pdfButton = button(QStringLiteral("存为PDF(S)"), this);
    auto* first = button(QStringLiteral("首页"), this);
    auto* prev = button(QStringLiteral("上一页"), this);
    auto* next = button(QStringLiteral("下一页"), this);
    auto* last = button(QStringLiteral("末页"), this);
    auto* zoomOut = button(QStringLiteral("缩小(-)"), this);
    auto* zoomIn = button(QStringLiteral("放大(+)"), this);
    auto* fit = button(QStringLiteral("页宽"), this);
    auto* close = button(QStringLiteral("关闭(C)"), this);
    printButton->setObjectName(QStringLiteral("PrintButton"));
    pdfButton->setObjectName(QStringLiteral("PdfButton"));
    pageLabel_ = new QLabel(this);
    zoomLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("PageLabel"));
    for (QWidget* w : {static_cast<QWidget*>(printButton), static_cast<QWidget*>(pdfButton)})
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

    connect(printButton, &QPushButton::clicked, this, &PreviewWindow::printPages);
    connect(pdfButton, &QPushButton::clicked, this, &PreviewWindow::savePdf);
    connect(first, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(prev, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(last, &QPushButton::clicked, this, [this] { showPage(doc_.pageCount() - 1); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { setZoom(zoom_ * 1.25); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { setZoom(zoom_ / 1.25); });
    connect(fit, &QPushButton::clicked, this, &PreviewWindow::fitWidth);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 760);
    updateView();
}

void PreviewWindow::showPage(int page) {
    page_ = qBound(0, page, qMax(0, doc_.pageCount() - 1));
    updateView();
    scroll_->verticalScrollBar()->setValue(0);
}

void PreviewWindow::setZoom(double zoom) {
    zoom_ = qBound(0.25, zoom, 4.0);
    updateView();
}

void PreviewWindow::fitWidth() {
    const double dpmm = logicalDpiX() / 25.4;
    const int room = scroll_->viewport()->width() - 40;
    if (doc_.pageSize.width() > 0 && room > 0)
        setZoom(room / (doc_.pageSize.width() * dpmm));
}

void PreviewWindow::updateView() {
    pageLabel_->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(page_ + 1).arg(doc_.pageCount()));
    zoomLabel_->setText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
    view_->resize(view_->sizeHint());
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

void PreviewWindow::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_PageDown:
            showPage(page_ + 1);
            return;
        case Qt::Key_PageUp:
            showPage(page_ - 1);
            return;
        case Qt::Key_Home:
            showPage(0);
            return;
        case Qt::Key_End:
            showPage(doc_.pageCount() - 1);
            return;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            setZoom(zoom_ * 1.25);
            return;
        case Qt::Key_Minus:
            setZoom(zoom_ / 1.25);
            return;
        case Qt::Key_P:
            if (e->modifiers() & Qt::ControlModifier)
                return printPages();
            break;
        case Qt::Key_S:
            if (e->modifiers() & Qt::ControlModifier)
                return savePdf();
            break;
        case Qt::Key_C:
            if (e->modifiers() & Qt::ControlModifier)
                return reject();
            break;
        default:
            break;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace quillon::report
