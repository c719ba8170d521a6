/*
 * Builds the main window from the command tables, runs the login before its first show and the
 * closing work when it is closed. Menu actions, tool buttons and outside callers come together in
 * clickItem, which checks the right and hands the command to runItem, and that opens a window
 * through the window registry. The maps items_, menus_, buttons_ and buttonActions_ are filled
 * once by the build methods and are then used by object name to hide, enable or look up commands.
 * The build methods therefore have to run before applyCustomerMenus and refreshAvailability.
 * Shared data such as the user, the rights and the handed-over values lives in state(), whose
 * signals keep the status bar up to date.
 */
#include "shell/tfmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/apppaths.h"
#include "shell/actionrunner.h"
#include "shell/application.h"
#include "shell/appstate.h"
#include "shell/commands.h"
#include "shell/datamodule.h"
#include "shell/flags.h"
#include "shell/formlayout.h"
#include "shell/loginbanner.h"
#include "shell/loginrunner.h"
#include "shell/permissions.h"
#include "shell/routines.h"
#include "shell/tfautobackup.h"
#include "shell/ui.h"
#include "shell/windowregistry.h"

namespace quillon {

namespace {

// Returns a reference to the pointer, so the constructor and destructor of TFmain can assign
// through it while Fmain() only reads it.
TFmain*& current() {
    static TFmain* w = nullptr;
    return w;
}

// The window's client area: the background picture, tiled from the top left.
class Backdrop : public QWidget {
public:
    // The picture is held by reference: refreshBanner assigns a new pixmap to the same member, and
    // the next paint picks it up without this widget being told.
    Backdrop(const QPixmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // A null pixmap has size 0 by 0, which is the case before refreshBanner has run or when it
        // found no picture; the plain widget background then remains.
        if (picture_.width() <= 0 || picture_.height() <= 0)
            return;
        QPainter p(this);
        p.drawTiledPixmap(rect(), picture_);
    }

private:
    const QPixmap& picture_;
};

// Ends a local event loop when the watched window hides (a closed window hides).
class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(QEventLoop& loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide)
            loop_.quit();
        // False lets the event go on to the window, which still has to handle its own hiding.
        return false;
    }

private:
    QEventLoop& loop_;
};

// Shows a window modally and returns when it has closed.
void showModal(QWidget* w) {
    // A dialog brings its own modal loop; other widgets get the loop below.
    if (auto* dialog = qobject_cast<QDialog*>(w)) {
        dialog->exec();
        return;
    }
    QEventLoop loop;
    CloseWatcher watcher(loop);  // removed from the window by its destructor
    QPointer<QWidget> guard(w);
    w->installEventFilter(&watcher);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    // The window may close or delete itself while show() is still running. The quit() from that
    // hide comes before exec() and would be lost, so entering the loop then would wait for a hide
    // that has already happened.
    if (guard && guard->isVisible())
        loop.exec();
}

// Indexed by status panel, in step with kPanelTexts. Index 3 of both is not read, because
// buildStatusBar puts the progress bar there with a width of its own.
constexpr int kPanelWidths[5] = {60, 100, 80, 133, 50};
const char* const kPanelTexts[5] = {"当前用户：", "用户名", "日期", "进度条", "消息"};

}  // namespace

// Null until the constructor of TFmain has reached its end, and again after the destructor.
TFmain* Fmain() {
    return current();
}

TFflash::TFflash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Fflash"));
    auto* label = new QLabel(QStringLiteral("初始化程序，请稍候 ......"), this);
    label->setObjectName(QStringLiteral("Label1"));
    QFont f = label->font();
    f.setPixelSize(ScaleSize(16));
    label->setFont(f);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(ScaleSize(24), ScaleSize(16), ScaleSize(24), ScaleSize(16));
    box->addWidget(label);
    // The size follows from the label's scaled font and the scaled margins, so this has to come
    // after both are set.
    adjustSize();
}

TFmain::TFmain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Fmain"));
    setWindowTitle(QStringLiteral("Quillon"));
    layout_ = new FormLayout(this, QStringLiteral("主窗体"));
    setCentralWidget(new Backdrop(background_, this));
    buildMenus();
    buildToolBar();
    buildStatusBar();

    ScalePanel = new QLabel(QStringLiteral("组件比例1000"), this);
    ScalePanel->setObjectName(QStringLiteral("ScalePanel"));
    // The width carries the scale factor in thousandths: a factor of 1.25 gives a hidden label
    // 1250 pixels wide.
    ScalePanel->resize(int(std::lround(1000 * scaleFactor())), 20);
    ScalePanel->hide();
    // The 101 columns accept the keys 0 to 100 in loadLeiMing, which fills row 2.
    LeiMing_Grid = new QTableWidget(3, 101, this);
    LeiMing_Grid->setObjectName(QStringLiteral("LeiMing_Grid"));
    LeiMing_Grid->hide();

    resize(ScaleSize(1000), ScaleSize(680));
    applyCustomerMenus();
    refreshAvailability();
    // The user logs in after the account set is open, so both change together.
    connect(&state(), &AppState::currentUserChanged, this, [this](const QString& user) {
        panels_[1]->setText(user);
        // The name is read when the user changes, not when the account set does, so the account
        // set has to be in state() before the user is set. An empty name clears the panel.
        accountSetPanel_->setText(state().CurrentDBName.isEmpty()
                                      ? QString()
                                      : QStringLiteral("账套：") + state().CurrentDBName);
    });
    connect(&state(), &AppState::workingDateChanged, this,
            [this](const QString& date) { panels_[2]->setText(date); });
    // The signals report later changes only, so a user or date set before this window existed is
    // copied by hand.
    if (!state().currentUser().isEmpty())
        panels_[1]->setText(state().currentUser());
    if (!state().workingDate().isEmpty())
        panels_[2]->setText(state().workingDate());
    // Registered last, when the panels, the progress bar and the grid exist for callers who reach
    // the window through Fmain() or mainHost().
    current() = this;
    setMainHost(this);
}

// Each registration is cleared only if it still points here, so destroying an older window leaves
// a newer one registered.
TFmain::~TFmain() {
    if (current() == this)
        current() = nullptr;
    if (mainHost() == this)
        setMainHost(nullptr);
}

// The top menus come first because each command finds its parent in menus_. A submenu likewise has
// to stand before its entries in the table, since an entry whose parent is not there yet is left
// out. Top menus and submenus go into items_ too, so they can be hidden and disabled like plain
// items.
void TFmain::buildMenus() {
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    for (const TopMenu& top : topMenus()) {
        QMenu* m = menuBar()->addMenu(top.caption);
        m->setObjectName(top.name);
        m->menuAction()->setObjectName(top.name);
        menus_.insert(top.name, m);
        items_.insert(top.name, m->menuAction());
    }
    for (const MenuCommand& c : menuCommands()) {
        QMenu* parentMenu = menus_.value(c.menu);
        if (!parentMenu)
            continue;
        // A leading minus marks a separator and is not part of its object name: "-N5" would be
        // stored as "N5".
        if (c.name.startsWith(QLatin1Char('-'))) {
            QAction* sep = parentMenu->addSeparator();
            sep->setObjectName(c.name.mid(1));
            items_.insert(sep->objectName(), sep);
        } else if (c.kind == CommandKind::Submenu) {
            QMenu* sub = parentMenu->addMenu(c.caption);
            sub->setObjectName(c.name);
            sub->menuAction()->setObjectName(c.name);
            menus_.insert(c.name, sub);
            items_.insert(c.name, sub->menuAction());
        } else {
            QAction* a = parentMenu->addAction(c.caption);
            a->setObjectName(c.name);
            // The name is copied into the lambda, and clickItem looks the command up again at each
            // click.
            const QString name = c.name;
            connect(a, &QAction::triggered, this, [this, name] { clickItem(name); });
            items_.insert(c.name, a);
        }
    }
}

void TFmain::buildToolBar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(bar);
    for (const ToolCommand& t : toolCommands()) {
        if (t.name.startsWith(QLatin1Char('-'))) {
            QAction* sep = bar->addSeparator();
            sep->setObjectName(t.name.mid(1));
            // Separators have an entry here but none in buttons_, so they can be hidden by name
            // but not clicked.
            buttonActions_.insert(sep->objectName(), sep);
            continue;
        }
        auto* b = new QToolButton(bar);
        b->setObjectName(t.name);
        b->setText(t.caption);
        b->setToolTip(t.hint);
        b->setAutoRaise(true);
        const QString name = t.name;
        connect(b, &QToolButton::clicked, this, [this, name] { clickToolButton(name); });
        buttons_.insert(t.name, b);
        // The action returned by addWidget is kept because a toolbar shows and hides its widgets
        // through their actions, not through the widget itself.
        buttonActions_.insert(t.name, bar->addWidget(b));
    }
}

// Panel 3 gets no label, and statusText relies on panels_[3] being null to return an empty text
// for it.
void TFmain::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        if (i == 3) {
            // Panel 3 hosts the shared progress bar.
            Panel1 = new QWidget(bar);
            Panel1->setObjectName(QStringLiteral("Panel1"));
            Panel1->setFixedWidth(ScaleSize(131));
            ProgressBar1 = new QProgressBar(Panel1);
            ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
            ProgressBar1->setTextVisible(false);
            ProgressBar1->setGeometry(0, 2, ScaleSize(131), 14);
            // A range of 0 to 0 would show as a busy indicator; the bar stays hidden until
            // setProgress gives it a real range.
            ProgressBar1->setRange(0, 0);
            ProgressBar1->hide();
            bar->addWidget(Panel1);
            continue;
        }
        panels_[i] = new QLabel(QString::fromUtf8(kPanelTexts[i]), bar);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setMinimumWidth(ScaleSize(kPanelWidths[i]));
        // Only the message panel stretches and takes the remaining width.
        bar->addWidget(panels_[i], i == 4 ? 1 : 0);
        if (i == 1) {
            // Stands between user and date but outside panels_, so the panel numbers 0 to 4 do not
            // shift.
            accountSetPanel_ = new QLabel(bar);
            accountSetPanel_->setObjectName(QStringLiteral("AccountSetPanel"));
            bar->addWidget(accountSetPanel_);
        }
    }
}

QString TFmain::statusText(int panel) const {
    if (panel < 0 || panel > 4 || !panels_[panel])
        return {};
    return panels_[panel]->text();
}

// A menu item is asked before a tool button of the same name, and an unknown name counts as not
// visible.
bool TFmain::isCommandVisible(const QString& name) const {
    if (QAction* a = items_.value(name))
        return a->isVisible();
    if (QAction* a = buttonActions_.value(name))
        return a->isVisible();
    return false;
}

void TFmain::setCommandVisible(const QString& objectName, bool visible) {
    if (QAction* a = items_.value(objectName))
        a->setVisible(visible);
    if (QAction* a = buttonActions_.value(objectName))
        a->setVisible(visible);
}

// Only hides, so a later user with more rights does not get items back from this call. Since
// applyCustomerMenus can also show items, running it afterwards could bring back a forbidden one
// whose firm matches.
void TFmain::applyMenuPermissions() {
    for (const QString& name : forbiddenCommands(state().UserPermission))
        setCommandVisible(name, false);
}

// Sets matching entries visible as well as hiding the others, so it can be repeated when the
// company name changes. Entries without a firm are left as they are.
void TFmain::applyCustomerMenus() {
    for (const MenuCommand& c : menuCommands())
        if (!c.firm.isEmpty())
            setCommandVisible(
                c.name, companyMatches(state().CompanyName, c.firm, customerCompareBytes(c.name)));
    for (const TopMenu& m : topMenus())
        if (!m.firm.isEmpty())
            setCommandVisible(
                m.name, companyMatches(state().CompanyName, m.firm, customerCompareBytes(m.name)));
}

// Works from the inside out: first the items, then the submenus that depend on them, then the tool
// buttons that depend on the items. Another order would read enabled states from the previous run.
void TFmain::refreshAvailability() {
    auto available = [](const MenuCommand& c) {
        switch (c.kind) {
            case CommandKind::Window:
            case CommandKind::Modeless:
                return windows().has(c.windowClass);
            case CommandKind::OfflineDevice:
                // Device '0' counts as available although it has no window, because its click
                // answers with a prompt in runItem.
                return windows().has(offlineWindowClass(OfflineDevice())) ||
                       OfflineDevice() == QLatin1Char('0');
            default:
                return true;
        }
    };
    for (const MenuCommand& c : menuCommands())
        if (!c.name.startsWith(QLatin1Char('-')) && c.kind != CommandKind::Submenu)
            if (QAction* a = items_.value(c.name))
                a->setEnabled(available(c));
    // A submenu with nothing to open inside is disabled as well.
    for (const MenuCommand& sub : menuCommands()) {
        if (sub.kind != CommandKind::Submenu)
            continue;
        bool any = false;
        for (const MenuCommand& c : menuCommands())
            if (c.menu == sub.name && !c.name.startsWith(QLatin1Char('-')))
                any = any || items_.value(c.name)->isEnabled();
        // Requires buildMenus to have made an action for this submenu and its entries; the lookups
        // here are not tested for null.
        items_.value(sub.name)->setEnabled(any);
    }
    for (const ToolCommand& t : toolCommands()) {
        QToolButton* b = buttons_.value(t.name);
        if (!b)
            continue;
        bool on = false;
        // A button without a fixed command is enabled as soon as one of these four items is: with
        // only B53 enabled, it is on.
        if (t.clicks.isEmpty()) {
            for (const char* n : {"B52", "B60", "B53", "B61"})
                on = on || items_.value(QString::fromLatin1(n))->isEnabled();
        } else {
            on = items_.value(t.clicks)->isEnabled();
        }
        // The toolbar keeps its widget in step with the slot's action.
        buttonActions_.value(t.name)->setEnabled(on);
    }
}

// A name known as a tool button is treated as one, even if a menu item shares it.
bool TFmain::clickCommand(const QString& objectName) {
    return buttons_.contains(objectName) ? clickToolButton(objectName) : clickItem(objectName);
}

// Turns the button into a command name and goes through clickItem, so the right is checked and the
// hand-over cleared as for a menu click. With style '0' and numbering flag '1', for example,
// cutSheetCommand gets false and true.
bool TFmain::clickToolButton(const QString& name) {
    if (name == QLatin1String("ToolButton5")) {
        // Only '0' picks the matrix sheet and the new numbering; any other value the others.
        return clickItem(
            cutSheetCommand(CutSheetStyle() != QLatin1Char('0'),
                            state().flag(flagpos::QuickCutNumbering) != QLatin1Char('0')));
    }
    for (const ToolCommand& t : toolCommands())
        if (t.name == name && !t.clicks.isEmpty())
            return clickItem(t.clicks);
    return false;
}

// False means nothing was done: unknown name, missing right, a submenu or a window that is not
// registered. A right of 0 or less needs no permission.
bool TFmain::clickItem(const QString& name) {
    // Whatever was handed over belongs to the window this command opens and to no later one.
    struct ClearHandOver {
        // Runs on each way out, refusals included. For a modeless window that is right after
        // show(), so such a window has to take its hand-over while it is created or shown.
        ~ClearHandOver() { state().clearHandOver(); }
    } clearAfterwards;
    const MenuCommand* c = findCommand(name);
    if (!c)
        return false;
    // The right is checked here as well, so that no caller reaches a forbidden window.
    if (c->right > 0 && !state().hasRight(c->right))
        return false;
    return runItem(*c);
}

bool TFmain::runItem(const MenuCommand& c) {
    switch (c.kind) {
        case CommandKind::Submenu:
            return false;
        case CommandKind::Exit:
            // Goes through closeEvent, so leaving by the menu does the same closing work as the
            // window's close button.
            close();
            return true;
        case CommandKind::Help:
            openHelp();
            return true;
        case CommandKind::Modeless:
            return openModeless(c);
        case CommandKind::OfflineDevice: {
            const QChar device = OfflineDevice();
            if (device == QLatin1Char('0')) {
                ShowPrompt(PromptKind::Asterisk, QString::fromUtf8(kNoOfflineDevice));
                // The prompt is the whole answer to this command, so it counts as handled.
                return true;
            }
            const QString cls = offlineWindowClass(device);
            return !cls.isEmpty() && openWindow(cls, c);
        }
        case CommandKind::Window:
            return openWindow(c.windowClass, c);
    }
    return false;
}

bool TFmain::openWindow(const QString& windowClass, const MenuCommand& command) {
    // Tested before contextFor runs, so a class that is not registered leaves BillMode unchanged.
    if (!windows().has(windowClass))
        return false;
    QPointer<QWidget> w = windows().create(windowClass, contextFor(command));
    if (!w)
        return false;
    showModal(w);
    // The window may already have deleted itself while it was open; the QPointer is then null and
    // the delete does nothing.
    delete w.data();
    return true;
}

// Has a side effect on state(), so call it only when a window is really about to be created.
WindowContext TFmain::contextFor(const MenuCommand& command) {
    // Windows that read another window's mode still find it in BillMode; an item without a
    // mode clears it rather than passing on the previous window's.
    state().BillMode = command.mode;
    return WindowContext::current(command.ownedByMain ? this : nullptr, command.mode, command.bt2);
}

// Returns while the window is still open, unlike openWindow.
bool TFmain::openModeless(const MenuCommand& command) {
    QWidget* w = windows().create(command.windowClass, contextFor(command));
    if (!w)
        return false;
    // The main window waits, disabled, until the window has gone.
    setEnabled(false);
    // Without this attribute closing would only hide the window, destroyed would not be emitted
    // and the main window would stay disabled.
    w->setAttribute(Qt::WA_DeleteOnClose);
    connect(w, &QObject::destroyed, this, [this] { setEnabled(true); });
    w->show();
    return true;
}

void TFmain::openHelp() {
    const QString path = paths::helpFile();
    // A missing file and a file that cannot be opened give the same prompt.
    if (!QFileInfo::exists(path) || !ui().openWithDefaultProgram(path))
        ShowPrompt(PromptKind::Asterisk, QStringLiteral("帮助文件没有找到"));
}

void TFmain::setMessagePanel(const QString& text) {
    panels_[4]->setText(text);
}

// The range is set before the value because QProgressBar ignores a value outside its range.
// setProgress(7, 5) shows 5 of 5, while a max of 0 or less hides the bar.
void TFmain::setProgress(int value, int max) {
    ProgressBar1->setRange(0, qMax(0, max));
    ProgressBar1->setValue(qBound(0, value, qMax(0, max)));
    ProgressBar1->setVisible(max > 0);
}

// A width or height of 0 or less keeps the present size, but the window is still fitted to the
// screen.
void TFmain::resizeMain(int width, int height) {
    if (width > 0 && height > 0)
        resize(width, height);
    fitToScreen();
}

void TFmain::refreshBanner() {
    const std::optional<QImage> picture =
        loadBannerPicture(paths::pictureFile(QStringLiteral("back.bmp")));
    // Without a readable picture an older background is dropped rather than kept.
    background_ = picture ? QPixmap::fromImage(*picture) : QPixmap();
    centralWidget()->update();
}

void TFmain::loadLeiMing() {
    // Clears the cells but keeps the 3 by 101 size, against which the keys are tested; keys
    // outside the columns are skipped.
    LeiMing_Grid->clearContents();
    for (auto it = state().LeiMingRow2.constBegin(); it != state().LeiMingRow2.constEnd(); ++it)
        if (it.key() >= 0 && it.key() < LeiMing_Grid->columnCount())
            LeiMing_Grid->setItem(2, it.key(), new QTableWidgetItem(it.value()));
}

// Only shrinks, then centres the window across the screen at its top edge, leaving 29 pixels free
// in height. On a 1024 by 700 screen, a 1000 by 680 window becomes 1000 by 671 and moves 12 pixels
// in from the left.
void TFmain::fitToScreen() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->geometry();
    int w = width(), h = height();
    if (area.width() < w)
        w = area.width();
    if (area.height() - 29 < h)
        h = area.height() - 29;
    resize(w, h);
    move(area.left() + (area.width() - w) / 2, area.top());
}

// Runs once, between a successful login and the first show. Availability was already worked out in
// the constructor, but before the login, so it is worked out again.
void TFmain::afterLogin() {
    // The caption is the Title setting; the start that first writes it shows none.
    setWindowTitle(state().Conn.AppTitle.trimmed());
    refreshBanner();
    if (auto row = layout_->restore(); !row)
        fitToScreen();
    // Has to follow restore, so that whatever size the window has by then is limited to the
    // present screen.
    fitToScreen();
    loadLeiMing();
    refreshAvailability();
}

// The first show is held back until the login is through, so the window does not appear behind it.
// Without an installed runner the login is skipped.
void TFmain::setVisible(bool visible) {
    if (visible && !started_) {
        // Set before the login runs, so a further show request arriving meanwhile does not start a
        // second login.
        started_ = true;
        if (LoginRunner* runner = loginRunner(); runner && !runner->runLogin()) {
            // Queued because the first show may come before exec(), where a direct quit() would
            // have no effect. The window stays hidden.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            return;
        }
        afterLogin();
    }
    QMainWindow::setVisible(visible);
}

void TFmain::closeEvent(QCloseEvent* e) {
    if (state().loggedIn() && !shutDown_) {
        // Set before the work starts: runShutdown can open windows and prompts that process
        // events, and a second close arriving then must not start it again.
        shutDown_ = true;
        runShutdown();
    }
    e->accept();
}

// The order matters: test the connection, make a due backup, write the log row, store the layout.
// A failed test skips the other three.
void TFmain::runShutdown() {
    const WindowContext context = WindowContext::current(this);
    const ActionRunner runner(context);
    try {
        // The server time itself is not used; the query only shows whether the connection still
        // answers.
        runner.perform({.transaction = false},
                       [](db::Connection& conn, ActionControl&) { conn.serverNow(); });
    } catch (const Error& e) {
        // The connection is gone: nothing more can be written, and the program ends quietly.
        appendErrorLog(QStringLiteral("退出时数据库连接已断开 | ") + e.logText());
        dm().takeDb();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    // A failed check or log row is told, and the program ends all the same.
    const std::optional<bool> due =
        runner.result({.failureText = QStringLiteral("自动备份不成功"), .transaction = false},
                      [](db::Connection& conn, ActionControl&) {
                          return autoBackupDue(conn, AutoBackupDays(), ui().now().date());
                      });
    // An empty result means the check failed and false means no backup is due; neither opens the
    // backup window.
    if (due && *due)
        runAutoBackup();
    const LogAuthor author = LogAuthor::of(context.state());
    runner.run({.failureText = QStringLiteral("操作日志没有写入"), .withReason = true},
               [&](db::Connection& conn, ActionControl&) {
                   WriteOperationLog(conn, author, QStringLiteral("系统管理"),
                                     QStringLiteral("主窗体"), QStringLiteral("退出系统"));
               });
    layout_->store();
}

// Registers the window class on first need and waits until the window has closed, so the log row
// for leaving is written after it.
void TFmain::runAutoBackup() {
    static const QString kWindow = QStringLiteral("TFautobackup");
    if (!windows().has(kWindow))
        registerAutoBackupWindow(windows());
    // The context is built without contextFor, so BillMode is not touched here.
    QPointer<QWidget> w = windows().create(kWindow, WindowContext::current());
    if (w)
        showModal(w);
    delete w.data();
}

}  // namespace quillon
