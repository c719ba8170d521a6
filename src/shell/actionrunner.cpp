/*
 * Runs a database action on the calling thread or on a worker, in a transaction if asked, and
 * turns whatever it throws into a text for the user and one for the error log. Background work
 * still looks synchronous to the caller: a nested event loop keeps windows painting and progress
 * moving while input is swallowed, and the call returns only after the worker has been joined. The
 * worker's exception is carried back and rethrown on the calling thread, so both ways end in the
 * same failure handling.
 */
#include "shell/actionrunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <thread>

#include "platform/db/connection.h"
#include "shell/application.h"
#include "shell/mainhost.h"
#include "shell/ui.h"

namespace quillon {

namespace {

// Swallows the user's input to every window while long work runs: the windows still repaint
// and show progress, but nothing can start a second action or close them half-way.
class InputBlocker : public QObject {
public:
    InputBlocker() {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
        // A plain QCoreApplication has no cursor. Override cursors stack, so cursor_ records
        // whether the destructor has one to take off.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            cursor_ = true;
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        }
    }
    ~InputBlocker() override {
        if (cursor_)
            QGuiApplication::restoreOverrideCursor();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::Drop:
                return true;
            case QEvent::Close:
                // A close event starts out accepted; swallowing it alone would still let the
                // window close.
                event->ignore();
                return true;
            default:
                return false;
        }
    }

private:
    bool cursor_ = false;
};

void inTransactionIfAsked(db::Connection& conn, const ActionOptions& options, const Action& action,
                          ActionControl& control) {
    if (!options.transaction) {
        action(conn, control);
        return;
    }
    db::Transaction tx(conn);
    // An exception here skips the commit.
    action(conn, control);
    tx.commit();
}

}  // namespace

// `error` must not be null, as rethrowing a null pointer is undefined. An empty `logged` means
// nothing goes to the log, as for errors that are no database failure.
FailureReport describeFailure(std::exception_ptr error, const QString& failureText,
                              bool withReason) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        if (!e.isDatabaseFailure())
            return {e.message(), {}};
        // A lock not granted has its own text, whatever the caller gave. Otherwise failureText "A"
        // and message "B" show "A", or "A" and "B" on two lines with withReason; without
        // failureText "B" is shown.
        const QString shown = e.kind() == ErrorKind::LockNotGranted ? db::kLockNotGrantedText
                              : failureText.isEmpty()               ? e.message()
                              : withReason ? failureText + QLatin1Char('\n') + e.message()
                                           : failureText;
        QString logged = e.logText();
        // Puts what the user saw in front of the log text when it differs from the error's own
        // message.
        if (shown != e.message())
            logged = shown + QStringLiteral(" | ") + logged;
        return {shown, logged};
    } catch (const std::exception& e) {
        return {kUnexpectedErrorText,
                kUnexpectedErrorText + QStringLiteral(" | ") + QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {kUnexpectedErrorText, kUnexpectedErrorText};
    }
}

// Logs but shows nothing: the caller displays the returned text.
QString failureShown(const Error& error, const QString& failureText) {
    const FailureReport r = describeFailure(std::make_exception_ptr(error), failureText);
    if (!r.logged.isEmpty())
        appendErrorLog(r.logged);
    return r.shown;
}

void reportFailure(std::exception_ptr error, const QString& failureText, Ui& ui, bool withReason) {
    if (!error)
        return;
    try {
        const FailureReport r = describeFailure(error, failureText, withReason);
        if (!r.logged.isEmpty())
            appendErrorLog(r.logged);
        ui.showPrompt(PromptKind::Asterisk, r.shown);
    } catch (...) {
        // Telling a failure must not raise a second one.
    }
}

void ActionRunner::perform(const ActionOptions& options, const Action& action) const {
    if (options.background) {
        // Opened on the worker: a connection belongs to the thread that opened it.
        auto open = [ctx = context_] { return ctx.secondConnection(); };
        // Returns only when the work is over, so passing options and action by reference is sound.
        runOnWorker(options, action, open);
    } else {
        runHere(options, action);
    }
}

bool ActionRunner::run(const ActionOptions& options, const Action& action) const {
    try {
        perform(options, action);
        return true;
    } catch (...) {
        reportFailure(std::current_exception(), options.failureText, context_.ui(),
                      options.withReason);
        return false;
    }
}

void ActionRunner::runHere(const ActionOptions& options, const Action& action) const {
    // Nobody else reads this control, so progress set on it is not displayed.
    ActionControl control;
    inTransactionIfAsked(context_.db(), options, action, control);
}

void runOffThread(const std::function<void(ActionControl&)>& work, MainHost* host,
                  const std::function<void(int done, int total)>& onProgress,
                  const std::function<void(ActionControl&)>& poll) {
    // The worker and the timer use these locals by reference, so the function must not return
    // before the join.
    ActionControl control;
    std::exception_ptr error;
    std::atomic<bool> finished{false};
    QEventLoop loop;
    InputBlocker blocker;
    QTimer ticker;
    // -1 makes the first call report even 0 of 0.
    int shownDone = -1, shownTotal = -1;
    auto show = [&] {
        const int done = control.done(), total = control.total();
        if (done == shownDone && total == shownTotal)
            return;
        shownDone = done;
        shownTotal = total;
        if (host)
            host->setProgress(done, total);
        if (onProgress)
            onProgress(done, total);
    };
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (poll && !finished)
            poll(control);
        show();
        if (finished)
            loop.quit();
    });
    // Progress is sampled on this thread at each tick, however often the worker advances it.
    ticker.start(30);
    std::thread worker([&] {
        try {
            work(control);
        } catch (...) {
            error = std::current_exception();
        }
        // Set after `error` is stored; from here on a tick stops polling and ends the loop too.
        finished = true;
        // Wake the window's thread at once rather than at the next tick.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // Without an application there is no loop to run: the join simply waits, with no ticks and no
    // polling.
    if (QCoreApplication::instance())
        loop.exec();
    worker.join();
    ticker.stop();
    // Reports progress made since the last tick, say 95 to 100 of 100, before the reset to 0 of 0.
    show();
    if (host)
        host->setProgress(0, 0);
    if (onProgress)
        onProgress(0, 0);
    // Thrown last, so the progress display is already reset when the caller handles the failure.
    if (error)
        std::rethrow_exception(error);
}

void ActionRunner::runOnWorker(const ActionOptions& options, const Action& action,
                               std::function<std::unique_ptr<db::Connection>()> open) const {
    // Written by the worker and read after the join, so a plain bool is enough.
    bool ownConnection = true;
    runOffThread(
        [&](ActionControl& control) {
            // Opened and closed on the worker: a connection belongs to the thread that opened it.
            std::unique_ptr<db::Connection> conn = open();
            if (!conn) {
                // The action has not started yet, so the fallback below does not run it twice.
                ownConnection = false;
                return;
            }
            inTransactionIfAsked(*conn, options, action, control);
        },
        context_.host, options.onProgress);
    // Without a way to a second connection (a window given one of its own), the work runs on
    // this thread's connection.
    if (!ownConnection)
        runHere(options, action);
}

}  // namespace quillon
