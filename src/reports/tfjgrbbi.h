#pragma once

#include "reports/pieceworkform.h"

namespace quillon {

// "件工日报表二": the piece work of the chosen employees day by day, and for one customer a
// workbook with a sheet per employee. Prints under "JGRBB2".
class TFjgrbbi : public PieceWorkForm {
    Q_OBJECT
public:
    explicit TFjgrbbi(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("JGRBB2");

    // The per-employee workbook.
    void ExcelGZB_ZPClick();
    // Fills one sheet per employee block of `table` (its subtotal rows closing the blocks).
    static void fillPerEmployee(xlsx::WorkbookWriter& book, const ReportTable& table);

    TXPButton* ExcelGZB_ZP = nullptr;

protected:
    void prepare(CapturedWorkRequest& request) override;
    QList<LineKey> sortKeys() const override;
    void beforeTotal(ReportTable& table) override;
};

}  // namespace quillon
