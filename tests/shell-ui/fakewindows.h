#pragma once

#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "shell/appstate.h"
#include "shell/handover.h"
#include "shell/windowregistry.h"

namespace quillon::test {

// What the fake windows saw when they were shown.
struct OpenedWindow {
    QString windowClass;
    QString mode;      // the mode of the window's context
    QString billMode;  // BillMode at show
    QString bt2;       // their label BT2 at show
    bool ownedByMain = false;
    HandOver handOver;  // what the window took on show
};

inline QList<OpenedWindow>& openedWindows() {
    static QList<OpenedWindow> list;
    return list;
}

// What a fake window does once shown, before it closes (chained entry, for one).
using AfterShow = std::function<void(QWidget& window, const WindowContext& context)>;

// A stand-in for a working window: takes the hand-over and records its show, runs its
// after-show step and closes itself (unless kept open).
class FakeWindow : public QDialog {
public:
    FakeWindow(const QString& cls, const WindowContext& context, bool stayOpen,
               AfterShow afterShow = {})
        : QDialog(context.owner),
          cls_(cls),
          context_(context),
          stayOpen_(stayOpen),
          afterShow_(std::move(afterShow)) {
        setObjectName(cls);
        auto* bt2 =
            new QLabel(context.bt2.isEmpty() ? QStringLiteral("design") : context.bt2, this);
        bt2->setObjectName(QStringLiteral("BT2"));
    }

protected:
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        openedWindows().append({cls_, context_.mode, state().BillMode,
                                findChild<QLabel*>(QStringLiteral("BT2"))->text(),
                                parentWidget() != nullptr, context_.takeHandOver()});
        QTimer::singleShot(0, this, [this] {
            if (afterShow_)
                afterShow_(*this, context_);
            if (!stayOpen_)
                reject();
        });
    }

private:
    QString cls_;
    WindowContext context_;
    bool stayOpen_;
    AfterShow afterShow_;
};

inline void registerFake(const QString& cls, bool stayOpen = false, AfterShow afterShow = {}) {
    windows().add(cls, [cls, stayOpen, afterShow](const WindowContext& context) -> QWidget* {
        return new FakeWindow(cls, context, stayOpen, afterShow);
    });
}

}  // namespace quillon::test
