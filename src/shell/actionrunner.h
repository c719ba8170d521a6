#pragma once

#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "shell/windowcontext.h"

namespace quillon {

class Error;
namespace db {
class Connection;
}
class Ui;

// What a business action is handed beside its connection: where its progress goes and whether
// it is asked to stop. Safe to use from a worker thread.
class ActionControl {
public:
    // `done` of `total` steps; the main window's bar shows it (total 0 hides it).
    void progress(int done, int total) {
        done_ = done;
        total_ = total;
    }
    bool cancelled() const { return cancelled_; }
    void cancel() { cancelled_ = true; }

    int done() const { return done_; }
    int total() const { return total_; }

private:
    std::atomic<int> done_{0};
    std::atomic<int> total_{0};
    std::atomic<bool> cancelled_{false};
};

struct ActionOptions {
    // What the user sees when the database or the connection fails ("保存不成功"); empty: the
    // error's own message. A refusal of ours always shows its own message, and a lock not
    // granted in time the one text for it.
    QString failureText = {};
    // The failure text is followed by the error's own message on a second line, where the
    // window names the reason ("[信息搬迁]不成功" and why).
    bool withReason = false;
    // Runs inside a transaction that commits when the action returns (rolled back when it
    // throws). Without it, the action manages its own (short) transactions.
    bool transaction = true;
    // Long work (backup, restore copy, the wage run, a report over a period, an import, the
    // clean-up): runs on a worker thread with a connection of its own while the main window
    // repaints, shows the progress and takes no input.
    bool background = false;
    // Told the progress on the window's own thread while a background action runs.
    std::function<void(int done, int total)> onProgress = {};
};

// A business action: works on the connection it is given, reports progress, returns or throws.
using Action = std::function<void(db::Connection& conn, ActionControl& control)>;

// Runs every business action of a window the same way: the transaction, the bounded lock wait
// (the connection's), the message shown and the detail logged on failure, long work off the
// window's thread. Windows only collect input and show results.
class ActionRunner {
public:
    explicit ActionRunner(WindowContext context) : context_(std::move(context)) {}

    // True when the action ended without throwing. On failure the user has seen the message
    // and errors.log has the cause.
    bool run(const ActionOptions& options, const Action& action) const;

    // The same for an action with a result; nullopt on failure.
    template <typename F>
    auto result(const ActionOptions& options, F&& action) const
        -> std::optional<std::invoke_result_t<F, db::Connection&, ActionControl&>> {
        std::optional<std::invoke_result_t<F, db::Connection&, ActionControl&>> out;
        run(options, [&](db::Connection& conn, ActionControl& control) {
            out.emplace(action(conn, control));
        });
        return out;
    }

    // The same without telling a failure: it is thrown on, for a step of a larger action that
    // the caller runs on its runner.
    void perform(const ActionOptions& options, const Action& action) const;

private:
    void runHere(const ActionOptions& options, const Action& action) const;
    void runOnWorker(const ActionOptions& options, const Action& action,
                     std::function<std::unique_ptr<db::Connection>()> open) const;

    WindowContext context_;
};

class MainHost;

// Runs `work` on a worker thread while this thread's event loop goes on (windows repaint, the
// progress shows on the host's bar and through onProgress, the user's input is held back);
// returns when it is done and rethrows what it threw. `work` must not touch widgets nor a
// connection opened on this thread. `poll`, when given, runs on this thread between the
// updates, for work whose progress shows from outside (a file growing).
void runOffThread(const std::function<void(ActionControl&)>& work, MainHost* host,
                  const std::function<void(int done, int total)>& onProgress = {},
                  const std::function<void(ActionControl&)>& poll = {});

// How a failure is told: the text shown, and the line for errors.log (empty: nothing to log, a
// refusal of ours).
struct FailureReport {
    QString shown;
    QString logged;
};
FailureReport describeFailure(std::exception_ptr error, const QString& failureText = {},
                              bool withReason = false);

// For a logic class that answers with a message instead of throwing: the text to show for a
// caught error (`failureText` for a failure of the database, the lock's own text for a lock not
// granted in time, the error's own message for a refusal of ours); the cause goes to
// errors.log.
QString failureShown(const Error& error, const QString& failureText);

// Shows a failure through `ui` and appends its cause to errors.log. Never throws. For the few
// places that catch an action's failure themselves.
void reportFailure(std::exception_ptr error, const QString& failureText, Ui& ui,
                   bool withReason = false);

}  // namespace quillon
