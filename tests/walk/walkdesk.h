#pragma once

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

#include "admin/admin.h"
#include "capture/capture.h"
#include "masterdata/masterdata.h"
#include "masterdata/stylestore.h"
#include "masterdata/tfzyxxsl.h"
#include "orders/lays.h"
#include "orders/orders.h"
#include "orders/orderstore.h"
#include "platform/core/apppaths.h"
#include "platform/report/previewwindow.h"
#include "platform/report/reportdesigner.h"
#include "reports/reports.h"
#include "shell/appstate.h"
#include "shell/commands.h"
#include "shell/flags.h"
#include "shell/windowregistry.h"
#include "support/accountsetfixture.h"

namespace quillon::test {

// A clerk logged in to a fresh account set (its own settings, orders with a detail) that
// holds the style K1 of five processes; every window registered.
class WalkDesk : public AccountSetFixture {
public:
    explicit WalkDesk(TempDatabase& tdb) : AccountSetFixture(tdb) {
        paths::setProgramDir(tdb.dir());
        AppState& s = state();
        s.setCurrentUser(QStringLiteral("Admin"));
        s.setWorkingDate(QStringLiteral("2026-12-17"));
        s.CurrentDBName = QStringLiteral("walk");
        s.UserPermission = QString(350, QLatin1Char('1'));
        s.ConfiguredFlags = conn().scalar(QStringLiteral("SELECT Configured FROM CONF")).toString();
        ApplyFlagPositions(s.ConfiguredFlags, {{flagpos::OrderNeedsDetail, QLatin1Char('1')},
                                               {flagpos::ChainedEntry, QLatin1Char('0')}});
        windows().clear();
        masterdata::registerWindows(windows());
        orders::registerWindows(windows());
        capture::registerWindows(windows());
        reports::registerWindows(windows());
        admin::registerWindows(windows());
        addStyle();
    }
    ~WalkDesk() {
        windows().clear();
        paths::setProgramDir({});
    }

    // Opens a registered window as its menu item would, shown and active.
    QWidget* open(const QString& className, const QString& mode, const QString& bt2 = {}) {
        state().BillMode = mode;
        return show(windows().create(className, WindowContext::current(nullptr, mode, bt2)));
    }
    // Shows a window made otherwise, active; the desk keeps it.
    QWidget* show(QWidget* window) {
        window_.reset(window);
        if (!window_)
            return nullptr;
        window_->show();
        QApplication::setActiveWindow(window_.get());
        (void)QTest::qWaitForWindowActive(window_.get());
        return window_.get();
    }

    // The worker E1 张三 and the order D1 of K1 with one lay of three bundles of 10 (red, M).
    void cutOrder() {
        db::Connection& c = conn();
        c.exec(
            QStringLiteral("INSERT INTO Department (DEPT_NO, DEPT_NAME, HEAD_DEPT, LOCATION) "
                           "VALUES (1, '车缝一组', 0, 0)"));
        c.exec(
            QStringLiteral("INSERT INTO employee (dept_no, emp_no, emp_name) "
                           "VALUES (1, 'E1', '张三')"));
        const LogAuthor author{QStringLiteral("Admin"), QStringLiteral("pc")};
        OrderFields f;
        f.number = QStringLiteral("D1");
        f.style = QStringLiteral("K1");
        OrderStore(c).create(f, {}, author);
        Lay l;
        l.order = f.number;
        l.style = f.style;
        l.date = QDate(2026, 12, 17);
        l.lay = 1;
        l.startBundle = 1;
        l.totalLay = QStringLiteral("1");
        for (int i = 0; i < 3; ++i)
            l.bundles << LayBundle{QStringLiteral("红"), QStringLiteral("M"), 10, 2, 2 + i, {}};
        LaySaveOptions o;
        o.workingDate = l.date;
        o.user = QStringLiteral("Admin");
        o.billName = QStringLiteral("新增裁单");
        o.modeString = QStringLiteral("XZCD");
        SaveNewLay(c, l, o, author);
    }

private:
    void addStyle() {
        StyleDraft d;
        d.name = QStringLiteral("K1");
        QList<ProcessRow> rows;
        for (int i = 1; i <= 5; ++i) {
            ProcessRow p;
            p.no = QString::number(i);
            p.name = QStringLiteral("工序%1").arg(i);
            p.rates = {QStringLiteral("0.1"), {}, {}};
            rows << p;
        }
        d.grid.setRows(rows);
        const SaveContext ctx{QDate(2026, 12, 1), LogAuthor{}, QStringLiteral("新增款号"),
                              QStringLiteral("XZKH"), QStringLiteral("[件]")};
        (void)StyleStore(conn()).saveNew(d, ctx);
    }

    std::unique_ptr<QWidget> window_;
};

using Opener = std::function<QWidget*(WalkDesk&)>;
struct Opened {
    QString name;
    Opener open;
};

// Every window to check: each built window of the menu once, opened as its first item opens
// it, and the windows other windows open (add a row for a window no menu item opens).
inline QList<Opened> windowsToCheck() {
    WindowRegistry built;
    masterdata::registerWindows(built);
    orders::registerWindows(built);
    capture::registerWindows(built);
    reports::registerWindows(built);
    admin::registerWindows(built);
    QList<Opened> out;
    QStringList seen;
    for (const MenuCommand& c : menuCommands()) {
        if (!built.has(c.windowClass) || seen.contains(c.windowClass) ||
            (c.kind != CommandKind::Window && c.kind != CommandKind::Modeless))
            continue;
        seen << c.windowClass;
        out << Opened{c.windowClass + QLatin1Char(' ') + c.caption,
                      [c](WalkDesk& desk) { return desk.open(c.windowClass, c.mode, c.bt2); }};
    }
    out << Opened{QStringLiteral("TFzyxxSL 选择职员"), [](WalkDesk& desk) {
                      return desk.show(
                          new TFzyxxSL(WindowContext::current(nullptr, QStringLiteral("JGRBB"))));
                  }};
    out << Opened{QStringLiteral("TFzyxxSL 选择职员 部门(B)"), [](WalkDesk& desk) {
                      auto* w =
                          new TFzyxxSL(WindowContext::current(nullptr, QStringLiteral("JGRBB")));
                      desk.show(w);
                      w->BMClick();
                      return w;
                  }};
    out << Opened{QStringLiteral("ReportDesigner 设计"), [](WalkDesk& desk) {
                      return desk.show(new report::ReportDesigner(report::Template{}, {}));
                  }};
    out << Opened{QStringLiteral("PreviewWindow 打印预览"), [](WalkDesk& desk) {
                      static report::Document page;  // outlives the window
                      page.pageSize = QSizeF(210, 297);
                      page.pages.resize(1);
                      return desk.show(new report::PreviewWindow(page, {}));
                  }};
    return out;
}

// One row per window to check, on each engine: the column "index" into windowsToCheck().
inline void addWindowRows() {
    QTest::addColumn<int>("index");
    addEngineColumn();
    const QList<Opened> all = windowsToCheck();
    for (int i = 0; i < all.size(); ++i)
        newEngineRows(all[i].name) << i;
}

// Where a picture named `name` is kept when QUILLON_SCREENSHOT_DIR names a folder; empty
// otherwise.
inline QString screenshotFile(const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return {};
    QString tag = QString::fromUtf8(QTest::currentDataTag());
    tag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QLatin1Char('-') + tag + QStringLiteral(".png");
}

// Saves a picture of the window, or of the whole screen as the clerk sees it.
inline void screenshot(QWidget& w, const QString& name) {
    if (const QString file = screenshotFile(name); !file.isEmpty())
        w.grab().save(file);
}
inline void screenshot(QScreen* screen, const QString& name) {
    if (const QString file = screenshotFile(name); !file.isEmpty())
        screen->grabWindow(0).save(file);
}

}  // namespace quillon::test
