/*
 * Checks that one colour name added over two connections at once leaves a single row. Two threads
 * open their own connections, meet at a shared latch and call add(); the main thread joins them
 * before it counts rows and compares answers.
 */
#include <QtTest>
#include <latch>
#include <thread>

#include "orders/namelists.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

class NameListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneNameFromTwoDesktops_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Two desktops adding one colour at once keep one row; the later one is told it exists.
    void oneNameFromTwoDesktops() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        const NameRule rule = declaredLengthRule(NameKind::Colour);
        for (int round = 0; round < 5; ++round) {
            const QString name = QStringLiteral("红%1").arg(round);
            std::latch start(2);
            QStringList answers(2);
            std::vector<std::thread> desks;
            for (int d = 0; d < 2; ++d)
                desks.emplace_back([&, d] {
                    // Opening comes before the latch, so connection setup does not keep the two
                    // add() calls from overlapping.
                    auto conn = tdb.openAnother();
                    start.arrive_and_wait();
                    answers[d] = ColourSizeNames(*conn, NameKind::Colour).add(name, rule);
                });
            for (std::thread& t : desks)
                t.join();
            QCOMPARE(
                fx.conn()
                    .scalar(QStringLiteral("SELECT COUNT(*) FROM COLOR WHERE FullName = ?"), {name})
                    .toInt(),
                1);
            // Either thread may win; sorting puts the winner's empty answer first.
            answers.sort();
            QCOMPARE(answers, QStringList({QString(), rule.exists}));
        }
        // Five rounds add five names, so a code handed out twice would bring this below 5.
        QCOMPARE(fx.conn().scalar(QStringLiteral("SELECT COUNT(DISTINCT Code) FROM COLOR")).toInt(),
                 5);
    }
};

QUILLON_TEST(NameListsTest);
#include "tst_namelists.moc"
