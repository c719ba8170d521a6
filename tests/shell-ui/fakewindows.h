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
    QString mode;  // BillMode at show
    QString bt2;   // their label BT2 at show
    bool ownedByMain = false;
};

inline QList<OpenedWindow>& openedWindows() {
    static QList<OpenedWindow> list;
    return list;
}

// A stand-in for a working window: records its show and closes itself (unless kept open).
class FakeWindow : public QDialog {
public:
    FakeWindow(const QString& cls, QWidget* owner, bool stayOpen)
        : QDialog(owner), cls_(cls), stayOpen_(stayOpen) {
        setObjectName(cls);
        auto* bt2 = new QLabel(QStringLiteral("design"), this);
        bt2->setObjectName(QStringLiteral("BT2"));
    }

protected:
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        openedWindows().append({cls_, state().BillMode,
                                findChild<QLabel*>(QStringLiteral("BT2"))->text(),
                                parentWidget() != nullptr});
        if (!stayOpen_)
            QTimer::singleShot(0, this, &QDialog::reject);
    }

private:
    QString cls_;
    bool stayOpen_;
};

inline void registerFake(const QString& cls, bool stayOpen = false) {
    WindowRegistry::add(cls, [cls, stayOpen](QWidget* owner) -> QWidget* {
        return new FakeWindow(cls, owner, stayOpen);
    });
}

}  // namespace quillon::test
