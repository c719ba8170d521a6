#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace quillon {

class TFxzcd;

// "复制裁床": takes header fields and/or the bundles of a stored lay into the open sheet.
class TFfzcc : public QDialog {
    Q_OBJECT
public:
    explicit TFfzcc(TFxzcd& sheet);

    // Runs the order change (the lay list).
    void orderChanged();
    // 确认(D): true when copied (the window then closes).
    bool confirm();

    QComboBox *KH = nullptr, *DDH = nullptr, *CC = nullptr;
    QCheckBox *ZCC = nullptr, *CCZB = nullptr, *CCRQ = nullptr, *ZDGH = nullptr, *ZY = nullptr;
    QCheckBox* CCMX = nullptr;

private:
    TFxzcd& sheet_;
};

}  // namespace quillon
