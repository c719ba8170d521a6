/*
 * Drives the backup window through its controls against a temporary database and checks messages,
 * button states, files and BackupName rows. A first window is led through a series of refused
 * inputs and then makes one backup with a copy. A second window meets a simulated full disk. The
 * row count at the end covers both windows.
 */
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "admin/tfbackup.h"
#include "adminfixture.h"
#include "platform/core/apppaths.h"
#include "shell/appstate.h"
#include "shell/backup.h"
#include "shell/controls.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

class BackupWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test row, so the zero free space set in checks() cannot leak
    // into a later run, even after a failed check.
    void cleanup() { setFreeBytesSeam({}); }

    void checks_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The checks in their order, each said and nothing written; then one run, with its copy,
    // closes the window; a refused run leaves "确 定(S)" disabled.
    void checks() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        state().CurrentDBName = QStringLiteral("demo");
        // An empty file name means a server database, so its address as host:port, its user and
        // its password go into the shared state.
        if (tdb.params().file.isEmpty()) {
            const db::ConnectParams p = tdb.params();
            state().Conn.DbServerName = p.host + QLatin1Char(':') + QString::number(p.port);
            state().Conn.DbUserName = p.user;
            state().Conn.DbPassword = p.password;
        }
        // Old files would let the exists() checks below pass without a backup.
        QDir(paths::backupDir()).removeRecursively();
        // Only the table knows 月初.bak, as the folder was just cleared, so the refusal of 月初 below
        // comes from this row.
        fx.conn().exec(QStringLiteral("INSERT INTO BackupName (DBName, DDate, FileName) "
                                      "VALUES ('demo', ?, '月初.bak')"),
                       {QDate(2026, 12, 1)});
        QTemporaryDir copies;
        {
            TFBackup w(WindowContext::current());
            QVERIFY(w.CopyTo->isEnabled());
            QVERIFY(!w.CopyPath->isEnabled() && !w.XZ->isEnabled());
            // QD has to stay enabled each time, so that the input can be corrected and tried
            // again.
            const auto says = [&](const QString& name, const QString& message) {
                w.FileName->setText(name);
                w.QD->click();
                QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: ") + message);
                QVERIFY(w.QD->isEnabled());
            };
            says(QStringLiteral("  "), QStringLiteral("备份文件名不能为空"));
            says(QStringLiteral("../x"), backupNameRefusal(QStringLiteral("../x")));
            says(QStringLiteral("月初"), QStringLiteral("服务器已存文件名:月初"));
            w.CopyTo->setChecked(true);
            QVERIFY(w.CopyPath->isEnabled() && w.XZ->isEnabled());
            says(QStringLiteral("月底"), QStringLiteral("并复制到路径不能为空"));
            // The folder does not exist, and the message shows its path with the slash the window
            // adds.
            w.CopyPath->setText(copies.filePath(QStringLiteral("none")));
            says(QStringLiteral("月底"),
                 QStringLiteral("复制路径不存在:") + copies.filePath(QStringLiteral("none/")));
            w.CopyPath->setText(copies.path());
            w.FileName->setText(QStringLiteral("月底"));
            test::screenshot(w, QStringLiteral("数据备份"));
            // An unchanged message count shows that the successful run said nothing.
            const int said = fx.ui.shown.size();
            w.QD->click();
            QCOMPARE(fx.ui.shown.size(), said);
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(w.CopyPath->text(), copies.path() + QLatin1Char('/'));
            QVERIFY(QFile::exists(copies.filePath(QStringLiteral("月底.bak"))));
            QVERIFY(QFile::exists(paths::backupDir() + QStringLiteral("/月底.bak")));
        }
        {
            TFBackup w(WindowContext::current());
            // With no free bytes the run itself fails, not an input check, and that is what
            // disables QD.
            setFreeBytesSeam([](const QString&) { return qint64(0); });
            w.FileName->setText(QStringLiteral("再次"));
            w.QD->click();
            QVERIFY2(fx.ui.lastMessage().contains(QStringLiteral("磁盘空间不足")),
                     qPrintable(fx.ui.lastMessage()));
            QVERIFY(!w.QD->isEnabled());
            QVERIFY(!QFile::exists(paths::backupDir() + QStringLiteral("/再次.bak")));
        }
        // One row is the 月初 seed and one the 月底 backup; the refused names and 再次 added none.
        QCOMPARE(fx.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM BackupName")).toInt(), 2);
    }
};
QUILLON_TEST(BackupWindowTest);

#include "tst_backupwindow.moc"
