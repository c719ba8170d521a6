#pragma once

#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include "shell/appstate.h"
#include "shell/windowregistry.h"

namespace quillon::test {

// What the fake windows saw when they were shown.
struct OpenedWindow {
    QString windowClass;
    QString mode;      // the mode of the window's context
    QString billMode;  // BillMode at show
    QString bt2;       // their label BT2 at show
    bool ownedByMain = false;
};

inline QList<OpenedWindow>& openedWindows() {
    static QList<OpenedWindow> list;
    return list;
}

// A stand-in for a working window: records its show and closes itself (unless kept open).
class FakeWindow : public QDialog {
public:
    FakeWindow(const QString& cls, const WindowContext& context, bool stayOpen)
        : QDialog(context.owner), cls_(cls), mode_(context.mode), stayOpen_(stayOpen) {
        setObjectName(cls);
        auto* bt2 =
            new QLabel(context.bt2.isEmpty() ? QStringLiteral("design") : context.bt2, this);
        bt2->setObjectName(QStringLiteral("BT2"));
    }

protected:
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        openedWindows().append({cls_, mode_, state().BillMode,
                                findChild<QLabel*>(QStringLiteral("BT2"))->text(),
                                parentWidget() != nullptr});
        if (!stayOpen_)
            QTimer::singleShot(0, this, &QDialog::reject);
    }

private:
    QString cls_;
    QString mode_;
    bool stayOpen_;
};

inline void registerFake(const QString& cls, bool stayOpen = false) {
    windows().add(cls, [cls, stayOpen](const WindowContext& context) -> QWidget* {
        return new FakeWindow(cls, context, stayOpen);
    });
}

}  // namespace quillon::test
