#pragma once

#include <QDialog>

class QTableWidget;

namespace quillon {

class TFxzcd;

// "裁床统计": the open sheet's pieces as a colour × size pivot with totals; read only.
class TFcctj : public QDialog {
    Q_OBJECT
public:
    explicit TFcctj(TFxzcd& sheet);

    QTableWidget* StringGrid1 = nullptr;
};

}  // namespace quillon
