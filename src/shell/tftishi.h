#pragma once

#include <QDialog>

#include "shell/ui.h"

class QLabel;
class QFrame;
class QPlainTextEdit;

namespace quillon {

class TXPButton;

// The prompt: every message and yes/no question of the program. One instance, created on
// first use and kept until exit.
class TFtishi : public QDialog {
    Q_OBJECT
public:
    // Shows the prompt modally; true when the user confirmed.
    static bool ShowPrompt(PromptKind kind, const QString& message);
    // The kept instance (created when missing).
    static TFtishi* instance();

    // Puts kind and (wrapped) text in place and lays the window out, as the show does. A text
    // longer than the wrapping keeps is shown whole below, where it can be selected and copied.
    void prepare(PromptKind kind, const QString& message);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit TFtishi(QWidget* parent = nullptr);
    void applyKind();
    void layoutControls();
    void setHot(TXPButton* hot);

    QLabel* LeiXing;
    QLabel* NeiRong;
    QPlainTextEdit* Details;
    bool cautious_ = false;
    QLabel* Image1;
    QLabel* Image2;
    QFrame* DownPanel;
    TXPButton* QD;
    TXPButton* TC;
};

}  // namespace quillon
