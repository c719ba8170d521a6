#pragma once

#include <functional>

#include "capture/legacycapture.h"
#include "shell/actionrunner.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace quillon {

class TXPButton;

// "工号入菲_Corvet": ticket capture on the older table layout of one customer. The ticket is
// scanned first, then the worker; each capture is stored at once. The latest one waits in a
// one-row buffer whose quantity may still be lowered, the earlier ones in the list below it.
class TFghrf : public QuillonForm {
    Q_OBJECT
public:
    explicit TFghrf(const WindowContext& context);
    ~TFghrf() override;

    // Columns of the buffer and the list.
    enum Column {
        cNo,
        cWorker,
        cKey,
        cOrder,
        cStyle,
        cGx,
        cBundle,
        cColour,
        cSize,
        cPieces,
        cDate,
        cCode,
        kColumns
    };

    void Button1Click();
    // Stores a lowered buffer quantity; false when it could not.
    bool Button2Click();
    void SCClick();
    void BCClick();

    // The captures shown: the buffer's (if any) and the list's.
    std::optional<LegacyRow> buffered() const { return buffer_; }
    const QList<LegacyRow>& listed() const { return list_; }

    QLineEdit* gonghao = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* bument = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QLineEdit* tiaomat = nullptr;
    QTableWidget* AdvStringGrid1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QLabel* Label11 = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* BC = nullptr;
    TXPButton* TC = nullptr;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tiaomatEnter();
    void gonghaoEnter();
    void bufferEdited(int row, int column);
    void showRow(QTableWidget* grid, int row, const LegacyRow& r, const QString& first);
    void showTotal();
    // Asks about the captures shown; declined: they are deleted. False when closing must wait.
    void closingQuestion();

    // One step of the capture through the window's runner; nullopt when it failed (the user
    // was told).
    template <typename F>
    auto legacy(F&& step, const QString& failureText = {}) {
        return ActionRunner(context_).result({.failureText = failureText, .transaction = false},
                                             [&](db::Connection& conn, ActionControl&) {
                                                 LegacyCapture capture(conn);
                                                 return step(capture);
                                             });
    }
    // A change of shown rows; false when it failed or the rows are gone (the user was told).
    bool changed(const std::function<bool(LegacyCapture&)>& change);

    WindowContext context_;
    std::optional<LegacyRow> buffer_;
    QList<LegacyRow> list_;
    bool filling_ = false;
    bool closed_ = false;
};

}  // namespace quillon
