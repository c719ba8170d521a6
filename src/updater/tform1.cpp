/*
 * Builds the updater's window and lets one click drive a whole update. The constructor lays out
 * the source site, file name, progress bar and buttons, then installs callbacks on the Updater it
 * was given. runUpdate() calls Updater::run(), which reports back through those callbacks, and
 * then closes the window. The Updater is held by reference, so it has to outlive the window.
 */
#include "updater/tform1.h"

#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/update/trust.h"
#include "platform/widgets/formkit.h"
#include "updater/updater.h"

namespace quillon {

namespace {
QString title() {
    return QStringLiteral("通用版升级程序") + update::titleSuffix();
}
}  // namespace

TForm1::TForm1(Updater& updater, QWidget* parent) : QWidget(parent), updater_(updater) {
    kit::setUp(this, "TForm1", title(), {520, 300});
    const QString site = update::trust().site;
    Label_site = kit::named<QLabel>(this, "Label_site");
    Label_site->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()));
    Label_site->setToolTip(QStringLiteral("点击打开网站"));
    Label_site->setOpenExternalLinks(true);
    Label_file = kit::named<QLabel>(this, "Label_file");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFormat(QStringLiteral("%p%"));
    ProgressBar1->setValue(0);
    Label_banner = kit::named<QLabel>(this, "Label_banner");
    Button1 = kit::named<QPushButton>(this, "Button1", QStringLiteral("升级程序"));
    Button2 = kit::named<QPushButton>(this, "Button2", QStringLiteral("退出程序"));
    connect(Button1, &QPushButton::clicked, this, &TForm1::runUpdate);
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);

    auto* side = new QLabel;
    side->setPixmap(
        QPixmap(QStringLiteral(":/qt-project.org/styles/commonstyle/images/"
                               "standardbutton-apply-32.png")));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("来源网站")), 0, 0);
    grid->addWidget(Label_site, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("文件名称")), 1, 0);
    grid->addWidget(Label_file, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("下载进度")), 2, 0);
    grid->addWidget(ProgressBar1, 2, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(side);
    top->addLayout(grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(Label_banner);
    main->addStretch();
    main->addLayout(buttons);

    // The three hooks capture this, so run() may be called only while the window exists.
    updater_.showFileName = [this](const QString& name) { Label_file->setText(name); };
    // A total of 0 or less sets the maximum to 0, which Qt draws as a busy bar. The added 1 keeps
    // a known size under 1 KiB from looking the same: 500 bytes give 0 + 1 = 1.
    updater_.progress = [this](qint64 received, qint64 total) {
        // The bar counts in KiB so that packages over 2 GiB still fit an int.
        ProgressBar1->setMaximum(total > 0 ? int(total / 1024) + 1 : 0);
        // The maximum is set first because QProgressBar ignores a value outside its range.
        ProgressBar1->setValue(int(received / 1024));
    };
    updater_.downloading = [this](bool on) {
        setWindowTitle(on ? title() + QStringLiteral("__正在下载更新数据包") : title());
    };
}

void TForm1::runUpdate() {
    // Once per start.
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    // The version shown is today's date, not read from the package: 4 March 2026 gives V260304.
    Label_banner->setText(QStringLiteral(" 软件正从旧版本--->升级到最新版本(V%1)")
                              .arg(QDate::currentDate().toString(QStringLiteral("yyMMdd"))));
    updater_.run();
    // Closes after a refusal as well; run() has shown its message by then.
    close();
}

}  // namespace quillon
