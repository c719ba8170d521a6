#pragma once

#include "reports/pieceworkform.h"

class QCheckBox;

namespace quillon {

// "件工日报表": each chosen employee's piece work per order (or style), process, level and
// size ratio, with the lay numbers of the order on request, and two summary views of the
// same run. Prints under "JGRBB".
class TFjgrbb : public PieceWorkForm {
    Q_OBJECT
public:
    explicit TFjgrbb(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("JGRBB");

    // Switches to the per-employee summary, then per department, and back.
    void GRHJ_MQClick();
    // The Kestrin layout: each order lists its employees, and prints without subtotal rows.
    bool kestrin() const;

    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    TXPButton* GRHJ_MQ = nullptr;

protected:
    void prepare(CapturedWorkRequest& request) override;
    QList<LineKey> sortKeys() const override;
    QString blockOf(const CapturedLine& line) const override;
    QHash<QString, QString> laysOf(const QList<CapturedLine>& lines) override;
    ReportTable printTable() const override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    bool kestrinRun_ = false;  // kestrin() when the run began: asked once, not per line
};

}  // namespace quillon
