#pragma once

#include <QDate>
#include <QHash>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace quillon::db {
class Connection;
}

namespace quillon::bench {

// How much an account set holds. Counts per order and lay vary around these averages.
struct OrderVolume {
    int orders = 100;
    int laysPerOrder = 3;
    int bundlesPerLay = 20;
    int processesCaptured = 6;  // tickets captured per bundle, one per process
    QDate firstDay = QDate(2025, 1, 6);
    int ordersPerDay = 5;
    bool withOutsourcing = false;  // W<head> with every order
    // With W<head>: the share of bundles sent out ('WF', the day after their lay was cut, one
    // batch, unit and process per lay, units from the pool) and the share of those received back
    // ('SH', two to six days later, at levels 1-3, one in five with an inspected quantity below the
    // cut).
    int sentPercent = 60;
    int receivedPercent = 70;
    // Besides the bundle tickets, per lay and captured process: a whole-lay ticket (bundle
    // number 90000 + lay) on one lay in three, a quantity capture (no bundle number) and a
    // limit row (限制数量) on one lay in five.
    bool layRows = false;
    // Exactly laysPerOrder lays of bundlesPerLay bundles, over the whole colour and size pools
    // (by default counts vary and an order takes 1-3 colours and a run of sizes).
    bool exact = false;
};

// What addOrders wrote.
struct Generated {
    QStringList heads;  // in the order made
    qint64 lays = 0;
    qint64 bundles = 0;
    qint64 tickets = 0;
};

// How many partner units (Btype): categories three levels deep, units spread over the deepest
// categories, one category holding `bigCategory` of them; every `marked`-th unit's name holds
// "绣花" (initials "xh"), so a search finds units / marked of them.
struct UnitVolume {
    int units = 20000;
    int topCategories = 10;
    int perTop = 4;     // second-level categories under each top one
    int perSecond = 6;  // third-level categories under each second-level one (about)
    int categories = 300;
    int bigCategory = 2000;
    int marked = 4;
};

// What addPartnerUnits wrote.
struct GeneratedUnits {
    QString bigCategory;  // the code of the category with bigCategory units
    int categories = 0;
    int units = 0;
};

// Orders that only carry outsourcing records (W<head>), spread over the plain partner units.
struct OutsourcingVolume {
    int orders = 1500;
    qint64 records = 300000;  // in all orders together
};

// How many operation-log entries, over which days; times grow with the entries, so the codes
// follow the time as they do when desktops write the log.
struct LogVolume {
    qint64 entries = 500000;
    QDate firstDay = QDate(2024, 1, 1);
    int days = 731;
};

// How many styles (KuanHao with their STYLE processes): every `internalEvery`-th one is an
// internal style ("_…", header and processes only), the rest ordinary ones that become the
// orders' pool. Dates spread back from `lastDay`, one style a day per `perDay`.
struct StyleVolume {
    int styles = 200;
    int processesPerStyle = 12;  // varies around this
    int internalEvery = 20;      // 5 %
    QDate lastDay = QDate(2025, 6, 30);
    int perDay = 20;
    // Cutting prices (CaiJia): one style in ten has none (NULL), one in ten 0, the rest 0.20 to
    // 1.49. Without them every style has none.
    bool cuttingPrices = false;
    // SHGongXu, the position of the receiving process, one of 1..receivingWithin (processes
    // are numbered by their position); 0: no style has one.
    int receivingWithin = 0;
};

// How many employees: a two-level department tree (production halls, their sewing groups)
// with the employees spread over the groups, and a share of them departed.
struct EmployeeVolume {
    int employees = 120;
    int halls = 3;
    int groupsPerHall = 4;
    int departedEvery = 10;  // every n-th employee has left (Leaveemployee); 0: none
};

// What addEmployees wrote.
struct GeneratedEmployees {
    QStringList current;   // numbers in employee
    QStringList departed;  // numbers in Leaveemployee
    int departments = 0;
};

// A month of piece work for the wage sheets: orders whose capture dates lie in the month,
// about `rows` captured rows over all of them (three price levels, rework and quantity rows,
// a few pseudo rows), rates with float and rework percentages, size ratios, and the time-work
// order with hours of some employees.
struct WageMonthVolume {
    QDate month = QDate(2026, 3, 1);
    int orders = 40;
    qint64 rows = 100000;
    int employees = 300;
    int timeWorkers = 60;
};

// The command line of the wage-month benchmarks, [rows] [repeats] [seed], and the month.
struct WageMonthRun {
    WageMonthVolume volume;
    int repeats = 3;
    quint32 seed = 0;
    QDate start, end;
};
WageMonthRun wageMonthRun(const QStringList& args, quint32 defaultSeed);

// What addWageMonth wrote.
struct GeneratedWageMonth {
    QStringList heads;  // the piece orders
    QString timeHead;   // the time-work order
    qint64 rows = 0;    // captured rows, time work included
};

// One order whose ticket table is full, for the capture benchmark: one lay of `bundles` bundles
// of 10 to 30 pieces, processes 1..`processes` of its own style captured on every bundle except
// the last `leftUncaptured` bundles of process 1, and `quantityRows` quantity captures.
struct CaptureVolume {
    int bundles = 10000;
    int processes = 10;
    int leftUncaptured = 1000;
    int quantityRows = 1000;
};
// What addCapturedOrder wrote.
struct GeneratedCapture {
    QString head;
    QString order;
    QString style;
    int firstFree = 0;  // the first bundle whose process-1 ticket is not captured
    qint64 tickets = 0;
};

// Outsourcing bills over orders' bundles: bill i belongs to order i modulo the orders, takes the
// next unmarked run of its bundles and marks them with its number; dates spread evenly over
// `days` from `firstDay`, numbered per date.
struct BillVolume {
    int bills = 500;
    QString unit;        // the unit of the bills; empty: one of the pool per bill
    int otherEvery = 5;  // every n-th bill goes to another unit of the pool instead (0: none)
    int bundlesPerBill = 4;
    QDate firstDay = QDate(2026, 3, 2);
    int days = 20;
};

// What addBills wrote.
struct GeneratedBills {
    int bills = 0;
    qint64 marked = 0;
};

// Builds a realistic account set from a seed: the same seed gives the same data on either
// engine. Orders are made through the domain's own routines (heads issued under the counter
// lock, the one table maker), the volume behind them through multi-row inserts, one
// transaction per order. Later additions (styles, employees, rates) fill the pools that the
// orders draw from; until then the pools hold names of the generator's own.
class DataGenerator {
public:
    DataGenerator(db::Connection& conn, quint32 seed);

    // Adds orders with their detail, lays (FCut), bundles (C<head>) and captured tickets
    // (T<head>).
    Generated addOrders(const OrderVolume& volume);
    // The same, every order of the one style (a style with many orders).
    Generated addOrdersOfStyle(const OrderVolume& volume, const QString& style);
    // Adds operation-log entries (CaZuLog) written by `logUsers` on a few computers, one
    // transaction per 20,000 entries. Returns the entries written.
    qint64 addLogEntries(const LogVolume& volume);

    // Adds partner units and their categories in one transaction.
    GeneratedUnits addPartnerUnits(const UnitVolume& volume);

    // Adds orders (the header and the order's tables, as the order form makes them) whose
    // outsourcing tables hold records naming the plain units of Btype, a few hundred orders
    // per transaction. Returns the heads made.
    QStringList addOutsourcingRecords(const OutsourcingVolume& volume);

    // Adds outsourcing bills (WF_Bill rows and their bundles' marks) over the orders of `heads`
    // in one transaction; a bill finding no unmarked bundle left is not made.
    GeneratedBills addBills(const BillVolume& volume, const QStringList& heads);

    // Adds styles with processes and six-decimal rates, in one transaction, and makes the
    // ordinary ones the pool orders draw their style from. Returns the names made, in order.
    QStringList addStyles(const StyleVolume& volume);

    // Adds departments and employees (with their EmployeeAddin rows) in one transaction; the
    // employees of both lists become the pool that orders' captured work draws from.
    GeneratedEmployees addEmployees(const EmployeeVolume& volume);
    // Adds one order with a full ticket table and a style of its own, in one transaction.
    GeneratedCapture addCapturedOrder(const CaptureVolume& volume);

    // A real order for ticket printing: a style of exactly `processes` processes (numbers 1..,
    // six-decimal rates) and one unprinted lay of exactly `bundles` bundles in the order's
    // bundle table, spread over the cutting sheet's columns; nothing captured. One transaction.
    // Returns the order number; *style gets the style.
    QString addTicketOrder(int processes, int bundles, QString* style = nullptr);

    // Adds employees, styles, size ratios, the month's orders with their captured rows and the
    // time-work order ("_时工" as style and order).
    GeneratedWageMonth addWageMonth(const WageMonthVolume& volume);

    // The pools orders draw from.
    QStringList styles;
    QStringList employees;
    QStringList colours;
    QStringList sizes;
    QStringList customers;
    QStringList units;  // partner-unit codes outsourcing records name (addPartnerUnits fills it)
    QString cuttingGroup = QStringLiteral("裁床一组");
    QString user = QStringLiteral("Admin");
    QStringList logUsers;

private:
    void ensureColoursAndSizes();
    void addOrder(const OrderVolume& volume, int serial, Generated& out);
    const QString& pick(const QStringList& pool) { return pool.at(rng_.bounded(pool.size())); }
    int around(int average) { return std::max(1, average / 2 + int(rng_.bounded(average + 1))); }

    db::Connection& conn_;
    QRandomGenerator rng_;
    int serial_ = 0;
    QString fixedStyle_;  // addOrdersOfStyle's style while it runs
    bool mastersWritten_ = false;
    QHash<int, int> layNumberOfMonth_;  // yyyymm -> last ZongChuangCi
};

}  // namespace quillon::bench
