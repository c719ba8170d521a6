/*
 * Prepares a logged-in account set for the order tests: fixed user and working date, known flags,
 * one style, and a window context wired to the fixture's connection, state, scripted prompts and
 * host. Tests build the desk first, change flags or rows, then open windows on a copy of the
 * context from withMode.
 */
#pragma once

#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QWidget>

#include "platform/db/connection.h"
#include "shell/appstate.h"
#include "shell/flags.h"
#include "shell/windowcontext.h"
#include "support/accountsetfixture.h"

namespace quillon::test {

// An account set after login with one style of one process, and a context for the windows.
class OrdersDesk : public AccountSetFixture {
public:
    // The flag string is filled with zeros before one position is set, so a test starts with the
    // other flags off. The fixed working date keeps date windows independent of the day the tests
    // run.
    explicit OrdersDesk(TempDatabase& tdb, bool detail = true) : AccountSetFixture(tdb) {
        state().setCurrentUser(QStringLiteral("Admin"));
        state().setWorkingDate(QStringLiteral("2026-12-17"));
        state().ConfiguredFlags = QString(100, QLatin1Char('0'));
        ApplyFlagPositions(state().ConfiguredFlags,
                           {{flagpos::OrderNeedsDetail, QChar(detail ? '1' : '0')}});
        addStyle(QStringLiteral("K1"));
        context.connection = &conn();
        context.appState = &state();
        context.userInterface = &ui;
        context.host = &host;
    }
    void addStyle(const QString& style) {
        conn().exec(QStringLiteral("INSERT INTO KuanHao (KuanHao) VALUES (?)"), {style});
        conn().exec(QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao) VALUES (?, 1, 1)"),
                    {style});
    }
    // The copy has its own mode but points to the same connection, state and prompts, so the desk
    // must outlive windows that use it.
    WindowContext withMode(const QString& mode) const {
        WindowContext c = context;
        c.mode = mode;
        return c;
    }
    qint64 count(const QString& sql, const db::Params& params = {}) {
        return conn().scalar(sql, params).toLongLong();
    }
    bool tableExists(const QString& name) { return conn().dialect().tableExists(conn(), name); }
    QString counter() {
        return conn().scalar(QStringLiteral("SELECT TiaoMaHead FROM CONF")).toString();
    }

    WindowContext context;
};

// Saves a picture of the window when QUILLON_SCREENSHOT_DIR names a folder; the data row's
// tag keeps the pictures of the rows apart.
inline void screenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // QVERIFY returns from this helper alone; the test is marked as failed, but its slot runs on.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QString tag = QString::fromUtf8(QTest::currentDataTag());
    // Runs of other characters become one dash, so "style first" turns into "style-first" and can
    // be part of a file name.
    tag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    QDir().mkpath(dir);
    QVERIFY(w.grab().save(dir + QLatin1Char('/') + name + QLatin1Char('-') + tag +
                          QStringLiteral(".png")));
}

}  // namespace quillon::test
