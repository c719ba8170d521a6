#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "platform/core/apppaths.h"
#include "platform/core/decimal.h"
#include "platform/report/model.h"
#include "shell/application.h"
#include "shell/datamodule.h"
#include "support/dbfixture.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

class BarrierTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() {
        dm().reset();
        paths::setProgramDir({});
    }

    // A slot that throws while a transaction is open: the user sees the message, the log
    // keeps it, the half-done work is rolled back and the program goes on.
    void errorInSlot_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void errorInSlot() {
        QUILLON_TEMP_DB(tdb);
        QVERIFY(dynamic_cast<Application*>(QCoreApplication::instance()));
        tdb.conn().exec(QStringLiteral("CREATE TABLE Wages (Amount NUMERIC(18,4))"));
        dm().setDb(tdb.openAnother());
        // Closed before the database is dropped.
        const auto closeMain = qScopeGuard([] { dm().reset(); });
        QTemporaryDir dir;
        paths::setProgramDir(dir.path());
        test::ScriptedUi ui;

        struct Case {
            const char* name;
            std::function<void()> raise;
            QString shown;
        };
        const QList<Case> cases{
            {"database",
             [] {
                 throw db::DbError(QStringLiteral("关系 \"kouling\" 不存在"),
                                   QStringLiteral("UPDATE KOULING SET MiMa = 'geheim'"));
             },
             QStringLiteral("关系 \"kouling\" 不存在")},
            {"report", [] { throw report::ReportError(QStringLiteral("没有可打印的页面")); },
             QStringLiteral("没有可打印的页面")},
            {"decimal",
             [] { (void)(Decimal::fromInt(900000000000000LL) * Decimal::fromInt(100000)); },
             QStringLiteral("数值超出范围")},
            {"foreign", [] { throw std::runtime_error("vector::reserve"); }, kUnexpectedErrorText},
        };

        std::function<void()> raise;
        QPushButton button(QStringLiteral("保存"));
        connect(&button, &QPushButton::clicked, [&] {
            db::Connection& c = dm().db();
            c.begin();
            c.exec(QStringLiteral("INSERT INTO Wages (Amount) VALUES (?)"),
                   {Decimal::parse(QStringLiteral("12.5")).toVariant()});
            raise();
            c.commit();
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const auto rows = [&] {
            return tdb.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Wages")).toInt();
        };

        for (const Case& c : cases) {
            raise = c.raise;
            QTest::mouseClick(&button, Qt::LeftButton);
            QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: ") + c.shown);
            QVERIFY2(!dm().db().inTransaction(), c.name);
            QCOMPARE(rows(), 0);
        }
        QCOMPARE(ui.shown.size(), cases.size());

        // Still running: the same button saves once nothing throws.
        raise = [] {};
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(rows(), 1);
        QCOMPARE(ui.shown.size(), cases.size());

        QFile log(dir.filePath(QStringLiteral("errors.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), cases.size());
        for (int i = 0; i < lines.size(); ++i) {
            QVERIFY2(lines[i].startsWith(QStringLiteral("2026-12-17 09:00:00 ") + cases[i].shown),
                     qPrintable(lines[i]));
        }
        // A foreign error keeps its own text for whoever reads the log.
        QVERIFY(lines.last().contains(QStringLiteral("vector::reserve")));
        // Messages only: the statement (and any value in it) stays out.
        QVERIFY(!lines.first().contains(QStringLiteral("geheim")));
    }

    // Reporting itself never throws, even without a database or a writable log.
    void reportWithoutDatabase() {
        test::ScriptedUi ui;
        QTemporaryDir dir;
        paths::setProgramDir(dir.filePath(QStringLiteral("missing/folder")));
        reportUncaught(std::make_exception_ptr(42));
        reportUncaught(std::make_exception_ptr(DivisionByZero()));
        QCOMPARE(ui.shown, QStringList({QStringLiteral("Asterisk: ") + kUnexpectedErrorText,
                                        QStringLiteral("Asterisk: 除数不能为零")}));
    }
};
QUILLON_TEST(BarrierTest);

#include "tst_barrier.moc"
