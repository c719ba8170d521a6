/*
 * Turns processes and bundles into the rows of a ticket print, and answers a print template's
 * variables from those rows. BuildTicketRows makes one row per pair of process and bundle, pads
 * each group to whole blocks and marks the row that carries a block's stub. TicketVariable then
 * looks a name up in a table that ties it to a column and to a way of printing it. The column
 * numbers written in ticketRow and those in the name table must agree.
 */
#include "capture/tickets.h"

#include <QHash>

#include "domain/ticketcode.h"
#include "printing/printdispatch.h"

namespace quillon {

// A row out of range gives empty text. So does a column the row lacks, which covers the filler
// rows, as they have no columns at all.
QString TicketRows::cell(int row, int column) const {
    if (row < 0 || row >= rows_.size())
        return {};
    return rows_.at(row).value(column);
}

int TicketRows::firstTicket() const {
    for (int r = 0; r < rows_.size(); ++r)
        if (isTicket(r))
            return r;
    return -1;
}

int TicketRows::tickets() const {
    int n = 0;
    for (int r = 0; r < rows_.size(); ++r)
        n += isTicket(r) ? 1 : 0;
    return n;
}

namespace {

// A number the code cannot carry would read back as another ticket.
void requireInCode(qint64 value, int max, const char* what) {
    if (value < 1 || value > max)
        throw TicketRefusal(QStringLiteral("%1[%2]超出1-%3，条码无法识别，不能打印")
                                .arg(QString::fromUtf8(what))
                                .arg(value)
                                .arg(max));
}

// A whole-lay ticket carries the lay number in its code, other tickets the bundle number, and just
// the number used is checked. A refusal is thrown through BuildTicketRows, so no rows come back at
// all.
QString codeOf(const TicketHeader& h, const TicketProcess& p, const TicketBundle& b) {
    requireInCode(p.number, kMaxTicketProcess, "工序号");
    if (p.kind == kWholeLayKind) {
        requireInCode(b.lay, kMaxTicketLay, "床号");
        return composeWholeLayCode(h.head, p.number, b.lay);
    }
    requireInCode(b.bundle, kMaxTicketBundle, "扎号");
    return composeTicketCode(h.head, p.number, b.bundle);
}

QStringList ticketRow(const TicketHeader& h, const TicketProcess& p, const TicketBundle& b,
                      bool left, TicketSequence sequence) {
    QStringList row(ticketcol::Count);
    if (p.kind == kBlankSlotKind) {
        // The slot keeps its place on the sheet and nothing else: no code, no stub.
        row[ticketcol::Kind] = p.kind;
        return row;
    }
    const bool wholeLay = p.kind == kWholeLayKind;
    const QString lay = QString::number(b.lay);
    const QString layPieces = QString::number(b.layPieces);
    // These positions are the column numbers of the name table in buildVariables; moving one means
    // changing both.
    row[1] = h.order;
    row[2] = h.style;
    // A whole-lay ticket puts the lay, fixed texts and the lay's pieces where other tickets have
    // bundle, colour, size and pieces.
    row[3] = wholeLay ? lay + QStringLiteral("床") : QString::number(b.bundle);
    row[4] = wholeLay ? QStringLiteral("整床颜色") : b.colour;
    row[5] = wholeLay ? QStringLiteral("整床尺码") : b.size;
    row[6] = wholeLay ? layPieces : QString::number(b.pieces);
    row[7] = lay;
    row[8] = b.dyeBatch;
    row[9] = b.column;
    row[10] = b.row;
    row[11] = b.totalLay;
    row[12] = b.group;
    row[13] = b.date;
    row[14] = b.layDyeBatch;
    row[15] = b.layRemark;
    row[16] = layPieces;
    row[17] = QString::number(b.layBundles);
    row[18] = QString::number(p.number);
    row[19] = p.name;
    // Grouped by bundle a zero rate prints empty; grouped by process as stored.
    const auto rate = [sequence](const QString& r) {
        // The comparison is with the text "0" alone; a rate stored as "0.00" would print as it
        // stands.
        return sequence == TicketSequence::ByBundle && r == QLatin1String("0") ? QString() : r;
    };
    row[20] = rate(p.rate1);
    row[21] = rate(p.rate2);
    row[22] = rate(p.rate3);
    row[23] = p.kind;
    row[24] = p.remark;
    row[25] = codeOf(h, p, b);
    row[26] = left ? QStringLiteral("左") : QStringLiteral("右");
    // Header values fill the columns from FirstHeader on. Surplus values are dropped at the end of
    // the row, and missing ones leave their columns empty.
    for (int i = 0; i < h.values.size() && ticketcol::FirstHeader + i < ticketcol::Count; ++i)
        row[ticketcol::FirstHeader + i] = h.values.at(i);
    return row;
}

}  // namespace

// The sequence decides which list forms the groups: by bundle, each group holds all processes of
// one bundle; by process, all bundles of one process.
TicketRows BuildTicketRows(const TicketHeader& header, const QList<TicketProcess>& processes,
                           const QList<TicketBundle>& bundles, TicketSequence sequence,
                           int blockSize, const TicketProgress& progress) {
    // A block size of zero or less counts as 1, which keeps the divisions below valid and adds no
    // filler.
    const int n = blockSize > 0 ? blockSize : 1;
    const bool byBundle = sequence == TicketSequence::ByBundle;
    const int groups = byBundle ? bundles.size() : processes.size();
    const int groupSize = byBundle ? processes.size() : bundles.size();
    // Rows needed to bring a group up to whole blocks: 10 rows in blocks of 4 need 2 more, so the
    // next group starts on a new block.
    const int fill = groupSize % n == 0 ? 0 : n - groupSize % n;
    // Progress is reported in thirds: phase 2 with 8 groups reports 8 of 24, and the group loop
    // carries on from there.
    const auto phase = [&progress](int number, int count) {
        if (progress)
            progress((number - 1) * count, 3 * count);
    };

    TicketRows out;
    QList<QStringList>& rows = out.rows();
    rows.reserve(groups * (groupSize + fill));
    phase(1, groupSize);
    phase(2, groups);
    // Pieces are numbered through the bundles of one cutting-sheet column, in bundle order.
    qint64 rangeStart = 0, rangeEnd = 0;
    const TicketBundle* above = nullptr;
    for (int g = 0; g < groups; ++g) {
        for (int i = 0; i < groupSize; ++i) {
            const TicketProcess& p = processes.at(byBundle ? i : g);
            const TicketBundle& b = bundles.at(byBundle ? g : i);
            // Left and right alternate by place in the group, so each group starts on the left
            // again.
            QStringList row = ticketRow(header, p, b, i % 2 == 0, sequence);
            if (byBundle) {
                // A new column starts at 1, and a new row in the same column continues after the
                // bundle above. Bundles of 20, 20 and 15 pieces get 1---20, 21---40 and 41---55.
                // Further processes of the same bundle change neither test, so they repeat its
                // range.
                if (!above || above->column != b.column) {
                    rangeStart = 1;
                    rangeEnd = b.pieces;
                } else if (above->row != b.row) {
                    rangeStart += above->pieces;
                    rangeEnd += b.pieces;
                }
                // Set for blank slots too, so the numbering moves on even where no range is
                // printed.
                above = &b;
                if (p.kind != kBlankSlotKind)
                    row[ticketcol::PieceRange] =
                        QStringLiteral("%1---%2").arg(rangeStart).arg(rangeEnd);
            }
            rows.append(std::move(row));
        }
        if (fill > 0)
            for (int k = 0; k < fill; ++k)
                rows.append(QStringList());
        if (progress)
            progress(groups + g + 1, 3 * groups);
    }
    if (fill > 0)
        phase(3, rows.size());
    // The first row of each block carries the stub: rows 0, 4 and 8 for blocks of 4. Filler rows
    // are empty lists and must be ruled out before the order is read; blank slots drop out through
    // their empty order.
    for (int r = 0; r < rows.size(); r += n)
        if (!rows[r].isEmpty() && !rows[r][ticketcol::Order].isEmpty())
            rows[r][ticketcol::Stub] = QStringLiteral("是");
    return out;
}

namespace {

// What a variable prints, its cell's value or its caption, and whether it does so on every ticket
// or on stub rows alone.
enum class Family { Value, Label, StubValue, StubLabel };

struct VariableEntry {
    int column = 0;
    Family family = Family::Value;
    QString label;
};

// Each name is entered four times: plain for the value, "bt" for the caption, "@" for the stub's
// value and "@@" for the stub's caption. 扎号 thus also answers to bt扎号, @扎号 and @@扎号.
QHash<QString, VariableEntry> buildVariables() {
    struct Name {
        const char* name;
        int column;
        const char* label;
    };
    static const Name names[] = {
        {"订单号", 1, "订单号"},
        {"款号", 2, "款号"},
        {"扎号", 3, "扎号"},
        {"色码", 4, "颜色"},
        {"尺码", 5, "尺码"},
        {"数量", 6, "数量"},
        {"床号", 7, "床号"},
        {"缸号", 8, "缸号"},
        {"列号", 9, "列号"},
        {"行号", 10, "行号"},
        {"总床号", 11, "总床号"},
        {"裁床组别", 12, "裁床组别"},
        {"裁床日期", 13, "裁床日期"},
        {"整单缸号", 14, "整单缸号"},
        {"摘要", 15, "摘要"},
        {"整床裁数", 16, "整床裁数"},
        {"整床扎数", 17, "整床扎数"},
        {"床裁数", 16, "整床裁数"},
        {"床扎数", 17, "整床扎数"},
        {"工序号", 18, "工序"},
        {"工序名称", 19, "工序名称"},
        {"工价一", 20, "工价一"},
        {"工价二", 21, "工价二"},
        {"工价三", 22, "工价三"},
        {"款号类型", 23, "款号类型"},
        {"款号备注", 24, "备注"},
        {"条形码", 25, "条形码"},
        {"左右", 26, "左右"},
        {"存根", 27, "存根"},
        {"件号", 28, "件号"},
        {"KH款号日期", 31, "款号日期"},
        {"KH修改日期", 32, "修改日期"},
        {"KH款式", 33, "款式"},
        {"KH成份", 34, "成份"},
        {"KH布种", 35, "布种"},
        {"KH纸样编号", 36, "纸样编号"},
        {"KH裁床单价", 37, "裁床单价"},
        {"KH成品单价", 38, "成品单价"},
        {"KH整款备注", 39, "备注"},
        {"DD订单条码", 41, "订单条码"},
        {"DD客户名称", 42, "客户名称"},
        {"DD客户款号", 43, "客户款号"},
        {"DD订单数", 44, "订单数"},
        {"DD款式", 45, "款式"},
        {"DD纸样编号", 46, "纸样编号"},
        {"DD布种", 47, "布种"},
        {"DD成品单价", 48, "成品单价"},
        {"DD生产组别", 49, "生产组别"},
        {"DD备注", 50, "备注"},
        {"DD落单日期", 51, "落单日期"},
        {"DD收单日期", 52, "收单日期"},
        {"DD完成日期", 53, "完成日期"},
        {"DD出货日期", 54, "出货日期"},
        {"DD生产周期", 55, "生产周期"},
    };
    QHash<QString, VariableEntry> out;
    for (const Name& n : names) {
        // Keys are stored in lower case because TicketVariable lowers the name it looks up; "KH款式"
        // is kept as "kh款式".
        const QString name = QString::fromUtf8(n.name).toLower();
        const QString label = QString::fromUtf8(n.label);
        out.insert(name, {n.column, Family::Value, label});
        out.insert(QStringLiteral("bt") + name, {n.column, Family::Label, label});
        out.insert(QLatin1Char('@') + name, {n.column, Family::StubValue, label});
        // The stub names the order shorter.
        const QString stubLabel = n.column == 1 ? QStringLiteral("订单") : label;
        out.insert(QStringLiteral("@@") + name, {n.column, Family::StubLabel, stubLabel});
    }
    return out;
}

}  // namespace

QVariant TicketVariable(const TicketRows& rows, int row, const QString& name,
                        const QString& templateSettings) {
    // Built on the first call and shared by later ones.
    static const QHash<QString, VariableEntry> variables = buildVariables();
    const auto it = variables.constFind(name.toLower());
    // Names outside the table are looked up in the template's settings.
    if (it == variables.constEnd())
        return settingsVariable(name, templateSettings);
    const bool stub = !rows.cell(row, ticketcol::Stub).isEmpty();
    switch (it->family) {
        case Family::Value:
            return rows.cell(row, it->column);
        case Family::Label:
            // Captions are left out on rows that hold no ticket, so an unused place does not print
            // bare labels.
            return rows.isTicket(row) ? it->label : QString();
        case Family::StubValue:
            return stub ? rows.cell(row, it->column) : QString();
        case Family::StubLabel:
            return stub ? it->label : QString();
    }
    return {};
}

}  // namespace quillon
