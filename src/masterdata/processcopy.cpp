/*
 * Overwrites the editor's grid and cutting price in place with the ticked parts of a loaded style;
 * both refusals come before the first write, so a refused copy changes nothing.
 */
#include "masterdata/processcopy.h"

namespace quillon {

QString copyProcesses(const std::optional<LoadedStyle>& source, const CopyChoices& choices,
                      StyleGrid& grid, QString& cutPrice) {
    if (!choices.names && !choices.rates && !choices.fuDong && !choices.fanGong)
        return QStringLiteral("请选择要复制的项目");
    if (!source || source->rows.isEmpty())
        return QStringLiteral("款号不存在");
    QList<ProcessRow>& rows = grid.rows();
    // Surplus grid rows are dropped together with their unticked fields, and added rows start from
    // the defaults.
    rows.resize(source->rows.size());
    for (int i = 0; i < source->rows.size(); ++i) {
        const ProcessRow& from = source->rows[i];
        ProcessRow& to = rows[i];
        to.no = QString::number(i + 1);
        if (choices.names)
            to.name = from.name;
        if (choices.rates)
            to.rates = from.rates;
        if (choices.fuDong)
            to.fuDong = from.fuDong;
        if (choices.fanGong)
            to.fanGong = from.fanGong;
        // The header names the receiving process by its 1-based position: 3 marks the row at index
        // 2 and clears the mark on the others.
        if (choices.receiving)
            to.receiving = source->header.shGongXu == i + 1;
        if (choices.printType)
            to.printType = from.printType;
        if (choices.remarks)
            to.remarks = from.remarks;
    }
    if (choices.cutPrice)
        cutPrice = source->header.caiJia;
    return {};
}

}  // namespace quillon
