/*
 * Checks how BuildTicketRows turns a header, processes and bundles into the rows of a ticket
 * print, and how TicketVariable answers a print template's names from those rows. The helpers
 * build plain inputs whose values show where they came from; a test alters what it needs, builds
 * the rows and compares them. stubRows and sequenceOf condense the result so that a whole layout
 * fits in one comparison. No database or window is involved, and no state passes from one test to
 * the next.
 */
#include <QtTest>

#include "capture/tickets.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// The head number opens every ticket code, so a test that needs another code length passes its
// own.
TicketHeader header(qint64 head = 1001) {
    TicketHeader h;
    h.order = QStringLiteral("D1");
    h.style = QStringLiteral("K1");
    h.head = head;
    // Each value is named after its column, so column 31 must read h31 and column 55 h55; a shift
    // by one shows at once.
    for (int c = 31; c <= 55; ++c)
        h.values << QStringLiteral("h%1").arg(c);
    return h;
}

// Processes are numbered from 1 to n and all get the same kind. The rates differ, 0.35 and 0,
// because a zero rate prints differently in the two sequences.
QList<TicketProcess> processes(int n, const QString& kind = {}) {
    QList<TicketProcess> out;
    for (int i = 1; i <= n; ++i)
        out.append({i, QStringLiteral("工序%1").arg(i), QStringLiteral("0.35"), QStringLiteral("0"),
                    QString(), kind, QString()});
    return out;
}

// Bundles first..last of one lay, each of `pieces`, down one cutting-sheet column.
QList<TicketBundle> bundles(int first, int last, int lay = 1, int column = 1, qint64 pieces = 10) {
    QList<TicketBundle> out;
    for (int b = first; b <= last; ++b) {
        TicketBundle t;
        t.bundle = b;
        t.lay = lay;
        t.colour = QStringLiteral("红");
        t.size = QStringLiteral("M");
        t.pieces = pieces;
        t.column = QString::number(column);
        t.row = QString::number(b);
        t.totalLay = QStringLiteral("7");
        // The lay totals are deliberately not the sum of the bundles made here: 400 against 10
        // pieces shows whether a cell took the lay or the bundle.
        t.layPieces = 400;
        t.layBundles = 40;
        out.append(t);
    }
    return out;
}

// Answers row numbers counted from 1, while rows.cell counts from 0: a stub in cell row 4 is
// reported as 5.
QList<int> stubRows(const TicketRows& rows) {
    QList<int> out;
    for (int r = 0; r < rows.size(); ++r)
        if (!rows.cell(r, ticketcol::Stub).isEmpty())
            out << r + 1;
    return out;
}

// "bundle/process" of every row, "-" for a filler row.
QString sequenceOf(const TicketRows& rows) {
    // A blank slot also comes out as "-", since isTicket is false for it as well as for filler.
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << (rows.isTicket(r)
                    ? rows.cell(r, ticketcol::Bundle) + "/" + rows.cell(r, ticketcol::Process)
                    : QStringLiteral("-"));
    return out.join(' ');
}

}  // namespace

class TicketRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bundleOrderWithBlocks() {
        // Five processes in blocks of four: five tickets and three filler rows per bundle.
        const TicketRows rows =
            BuildTicketRows(header(), processes(5), bundles(1, 2), TicketSequence::ByBundle, 4);
        // Five processes round up to 8 rows in blocks of four, and two bundles make 16.
        QCOMPARE(rows.size(), 16);
        QCOMPARE(sequenceOf(rows), QStringLiteral("1/1 1/2 1/3 1/4 1/5 - - - "
                                                  "2/1 2/2 2/3 2/4 2/5 - - -"));
        // The first row of each block carries the stub: 1, 5, 9 and 13.
        QCOMPARE(stubRows(rows), (QList<int>{1, 5, 9, 13}));
        // A code is the head, then 500 plus the process, then the bundle in five digits: 1001,
        // 501, 00001. Row 12 is the fifth ticket of bundle 2, hence 1001, 505, 00002.
        QCOMPARE(rows.cell(0, ticketcol::Code), QStringLiteral("100150100001"));
        QCOMPARE(rows.cell(12, ticketcol::Code), QStringLiteral("100150500002"));
        // Tickets print two abreast, so left and right alternate by row.
        QCOMPARE(rows.cell(0, ticketcol::Side), QStringLiteral("左"));
        QCOMPARE(rows.cell(1, ticketcol::Side), QStringLiteral("右"));
        QCOMPARE(rows.cell(0, 31), QStringLiteral("h31"));
        QCOMPARE(rows.cell(0, 55), QStringLiteral("h55"));
        // A zero rate prints empty when grouped by bundle.
        QCOMPARE(rows.cell(0, 20), QStringLiteral("0.35"));
        QCOMPARE(rows.cell(0, 21), QString());
    }

    void blockSizes_data() {
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("processCount");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QList<int>>("stubs");
        // Size 0 counts as 1, so all 2 x 3 rows have a stub. Six processes fill two blocks of
        // three without filler, while a single process is padded to a block of four, giving 8 rows
        // for two bundles.
        QTest::newRow("000 reads as one") << 0 << 3 << 6 << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("group a multiple") << 3 << 6 << 12 << QList<int>{1, 4, 7, 10};
        QTest::newRow("group smaller than block") << 4 << 1 << 8 << QList<int>{1, 5};
    }
    void blockSizes() {
        QFETCH(int, blockSize);
        QFETCH(int, processCount);
        const TicketRows rows = BuildTicketRows(header(), processes(processCount), bundles(1, 2),
                                                TicketSequence::ByBundle, blockSize);
        // QTEST fetches the expected value itself from the column of that name, which is why
        // rowCount and stubs are not fetched above.
        QTEST(rows.size(), "rowCount");
        QTEST(stubRows(rows), "stubs");
    }

    void blankSlotKeepsItsPlace() {
        // The blank slot heads the block: it takes no stub, and the log reads the first
        // real ticket.
        QList<TicketProcess> p = processes(3);
        // Only the first process becomes a blank slot, so the three slots round up to 4 rows in
        // blocks of two.
        p[0].kind = kBlankSlotKind;
        const TicketRows rows =
            BuildTicketRows(header(), p, bundles(1, 1), TicketSequence::ByBundle, 2);
        QCOMPARE(sequenceOf(rows), QStringLiteral("- 1/2 1/3 -"));
        QCOMPARE(rows.cell(0, ticketcol::Kind), kBlankSlotKind);
        // Joining all cells of the row gives just the kind, which proves that every other cell is
        // empty.
        QCOMPARE(rows.rows().at(0).join(QString()), kBlankSlotKind);
        // The first block gets no stub at all, as it does not pass to the next ticket. Row 3 heads
        // the second block.
        QCOMPARE(stubRows(rows), QList<int>{3});
        // firstTicket counts from 0, so 1 is the second row; tickets leaves out the blank slot and
        // the filler.
        QCOMPARE(rows.firstTicket(), 1);
        QCOMPARE(rows.tickets(), 2);
    }

    void wholeLayTicket() {
        QList<TicketBundle> b = bundles(21, 21, 3);
        const TicketRows rows =
            BuildTicketRows(header(), processes(1, kWholeLayKind), b, TicketSequence::ByBundle, 1);
        QCOMPARE(rows.size(), 1);
        // The last five digits are 90000 plus the lay, so lay 3 gives 90003 and bundle 21 does not
        // appear. The pieces are the lay's 400, not the bundle's 10.
        QCOMPARE(rows.cell(0, ticketcol::Code), QStringLiteral("100150190003"));
        QCOMPARE(rows.cell(0, ticketcol::Bundle), QStringLiteral("3床"));
        QCOMPARE(rows.cell(0, ticketcol::Colour), QStringLiteral("整床颜色"));
        QCOMPARE(rows.cell(0, ticketcol::Size), QStringLiteral("整床尺码"));
        QCOMPARE(rows.cell(0, ticketcol::Pieces), QStringLiteral("400"));
    }

    void processOrderAcrossLays() {
        // Lays 1 and 3 ticked, lay 2 (bundles 3-4) between them: every process group still
        // spans whole blocks, its size being the bundles chosen.
        QList<TicketBundle> b = bundles(1, 2, 1) + bundles(5, 7, 3);
        const TicketRows rows =
            BuildTicketRows(header(), processes(2), b, TicketSequence::ByProcess, 2);
        // Five bundles round up to 6 rows per process in blocks of two. Taking the size from the
        // bundle numbers 1 to 7 instead would give 8.
        QCOMPARE(sequenceOf(rows), QStringLiteral("1/1 2/1 5/1 6/1 7/1 - "
                                                  "1/2 2/2 5/2 6/2 7/2 -"));
        QCOMPARE(stubRows(rows), (QList<int>{1, 3, 5, 7, 9, 11}));
        QCOMPARE(rows.cell(2, ticketcol::Side), QStringLiteral("左"));
        QCOMPARE(rows.cell(3, ticketcol::Side), QStringLiteral("右"));
        // Rates as stored, no piece ranges.
        QCOMPARE(rows.cell(0, 21), QStringLiteral("0"));
        QCOMPARE(rows.cell(0, ticketcol::PieceRange), QString());
    }

    void pieceRanges() {
        // Two bundles in column 1, then two in column 2: numbering restarts there.
        QList<TicketBundle> b = bundles(1, 2, 1, 1, 10) + bundles(3, 4, 1, 2, 5);
        const TicketRows rows =
            BuildTicketRows(header(), processes(2), b, TicketSequence::ByBundle, 1);
        QStringList ranges;
        for (int r = 0; r < rows.size(); ++r)
            ranges << rows.cell(r, ticketcol::PieceRange);
        // Each range stands twice because both processes of a bundle follow each other. Column 1
        // counts 10 pieces a bundle, 1 to 10 and 11 to 20; column 2 starts again with 5 a bundle,
        // 1 to 5 and 6 to 10.
        QCOMPARE(ranges, (QStringList{"1---10", "1---10", "11---20", "11---20", "1---5", "1---5",
                                      "6---10", "6---10"}));
    }

    void unreadableCodesRefused_data() {
        QTest::addColumn<int>("process");
        QTest::addColumn<int>("bundle");
        QTest::addColumn<int>("lay");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // The limits follow from the code's layout: 500 plus 499 is 999, the last value that fits
        // three digits. Bundles end at 89999 because 90000 and up means a whole lay, and 90000
        // plus 9999 fills the five digits.
        QTest::newRow("process") << 600 << 1 << 1 << QString()
                                 << "工序号[600]超出1-499，条码无法识别，不能打印";
        QTest::newRow("bundle") << 1 << 90000 << 1 << QString()
                                << "扎号[90000]超出1-89999，条码无法识别，不能打印";
        // The bundle is out of range too, but a whole-lay ticket does not print it, so only the
        // lay is refused.
        QTest::newRow("lay") << 1 << 90000 << 10000 << kWholeLayKind
                             << "床号[10000]超出1-9999，条码无法识别，不能打印";
        // A blank slot has no code, so numbers out of range do no harm; the empty message stands
        // for no refusal.
        QTest::newRow("blank slot unchecked") << 600 << 90000 << 1 << kBlankSlotKind << "";
    }
    void unreadableCodesRefused() {
        QFETCH(int, process);
        QFETCH(int, bundle);
        QFETCH(int, lay);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QList<TicketProcess> p = processes(1, kind);
        p[0].number = process;
        QList<TicketBundle> b = bundles(1, 1, lay);
        b[0].bundle = bundle;
        // Stays empty when nothing is thrown, so the one comparison at the end catches a missing
        // refusal as well as an unexpected one.
        QString got;
        try {
            BuildTicketRows(header(), p, b, TicketSequence::ByBundle, 1);
        } catch (const TicketRefusal& e) {
            got = e.message();
        }
        QCOMPARE(got, message);
    }

    void longestCode() {
        const TicketRows rows = BuildTicketRows(header(19999999), processes(1),
                                                bundles(89999, 89999), TicketSequence::ByBundle, 1);
        // The longest code has 16 digits: 8 of the head, 3 of the process and 5 of the bundle.
        QCOMPARE(rows.cell(0, ticketcol::Code), QStringLiteral("1999999950189999"));
    }

    void variables_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("answer");
        // Rows: 0 ticket and stub, 1 ticket, 2 blank slot, 3 filler.
        const auto row = [](const char* tag, int r, const char* name, QVariant v) {
            QTest::newRow(tag) << r << QString::fromUtf8(name) << v;
        };
        row("value", 1, "扎号", QString("1"));
        // BT before a name, in either case, asks for the field's label instead of its value.
        row("label", 1, "BT扎号", QString("扎号"));
        row("label small letters", 1, "bt扎号", QString("扎号"));
        // A single @ asks for the value and @@ for the label, but both answer only on a row with a
        // stub. Row 1 has none, so the text is empty; row 0 answers.
        row("stub value off stub", 1, "@扎号", QString());
        row("stub label off stub", 1, "@@扎号", QString());
        row("stub value", 0, "@扎号", QString("1"));
        // The stub has a shorter label of its own for the order than the ticket has in the next
        // row.
        row("stub label of order", 0, "@@订单号", QString("订单"));
        row("label of order", 0, "BT订单号", QString("订单号"));
        row("colour label", 0, "BT色码", QString("颜色"));
        row("lay pieces alias", 0, "床裁数", QString("400"));
        row("lay bundles alias label", 0, "BT床扎数", QString("整床扎数"));
        // Answers from header values: h39 and h55 tell which column each name reads.
        row("style remark", 0, "@KH整款备注", QString("h39"));
        row("order field", 0, "dd生产周期", QString("h55"));
        row("blank slot kind", 2, "款号类型", QString("留空工序"));
        row("blank slot label", 2, "BT款号类型", QString());
        row("filler", 3, "订单号", QString());
        row("filler label", 3, "BT订单号", QString());
        // An unknown name gives an invalid QVariant, distinct from the empty string of a known
        // name that has nothing to show.
        row("unknown", 0, "客户", QVariant());
        row("fixed print", 3, "固定打印", true);
        // The fixed settings do not depend on a ticket, so even filler row 3 answers. The string
        // passed below ends in 008045, which agrees with 8 rows and a height of 45.
        row("fixed rows", 3, "固定行数", 8);
        row("row height", 0, "数据行高", 45);
    }
    void variables() {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QVariant, answer);
        QList<TicketProcess> p = processes(3);
        // With the third process blank and blocks of four, one bundle gives the four kinds of row
        // listed above the table.
        p[2].kind = kBlankSlotKind;
        const TicketRows rows =
            BuildTicketRows(header(), p, bundles(1, 1), TicketSequence::ByBundle, 4);
        QCOMPARE(TicketVariable(rows, row, name, QStringLiteral("11008045")), answer);
    }
};

QUILLON_TEST(TicketRowsTest);
#include "tst_tickets.moc"
