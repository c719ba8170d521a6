// The pin of the data server's certificate as the settings windows show and renew it.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "dovan/tf_dovan.h"
#include "platform/remote/remoteconnection.h"
#include "platform/remote/tls.h"
#include "shell/ui.h"
#include "support/remoteserverfixture.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;
using quillon::test::RemoteServerFixture;

class TestPins : public QObject {
    Q_OBJECT
private slots:
    void changedCertificate();
};

// dovan's "网络版" test shows the fingerprint; a changed certificate is shown with both
// fingerprints and trusted only when the user says so ("取消" first: the old pin stays and
// no password reaches the server).
void TestPins::changedCertificate() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    QTemporaryDir home;
    const QString known = home.filePath(QStringLiteral("known-servers"));
    // Pins are kept per host and port, so the replaced certificate meets the pin of the first one
    // as long as the port stays the same.
    const QString key = QStringLiteral("127.0.0.1:%1").arg(fx.port());
    TF_dovan w(home.path(), home.path());
    w.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(1);
    // The order matters: the loop fills Edit1 to Edit4 with address, source, password and port.
    const QStringList values{QStringLiteral("127.0.0.1"), fx.source(), fx.password(),
                             QString::number(fx.port())};
    for (int i = 0; i < values.size(); ++i)
        w.findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(i + 1))->setText(values[i]);

    test::ScriptedUi ui;
    // With no pin stored yet, the first connection goes through without a queued answer and
    // records the fingerprint.
    QVERIFY(w.testConnection());
    const QString first = fx.fingerprint();
    QCOMPARE(ui.lastMessage(),
             QStringLiteral("Box: ") + withDetails(QStringLiteral("服务器连接成功！"),
                                                   QStringLiteral("服务器证书指纹：") + first));
    // A new KnownServers is built on the file for each check, so it is the stored pin that counts
    // and not one the window remembers.
    QCOMPARE(remote::KnownServers(known).pinned(key), first);

    // The server's key replaced.
    QFile::remove(fx.serverFolder() + QStringLiteral("/server.key"));
    // Key and certificate go together before the restart, so the server comes up with a new pair
    // and another fingerprint.
    QFile::remove(fx.serverFolder() + QStringLiteral("/server.crt"));
    QVERIFY(fx.start());
    const QString second = fx.fingerprint();
    // Counted before the refused attempt; an equal count afterwards shows that no login got to the
    // server.
    const qsizetype logins = fx.log().count(QStringLiteral("登录 "));
    ui.promptAnswers.enqueue(false);
    QVERIFY(!w.testConnection());
    // The failure message is shown last, so the question is the entry before it.
    const QString asked = ui.shown.at(ui.shown.size() - 2);
    QVERIFY2(asked.contains(remote::kCertificateChangedText) && asked.contains(first) &&
                 asked.contains(second),
             qPrintable(asked));
    QCOMPARE(ui.promptKinds.last(), PromptKind::CautiousQuestion);
    QVERIFY(ui.lastMessage().contains(QStringLiteral("服务器连接失败")));
    QCOMPARE(remote::KnownServers(known).pinned(key), first);
    QCOMPARE(fx.log().count(QStringLiteral("登录 ")), logins);

    // The same call with a yes replaces the old pin under the same key and connects.
    ui.promptAnswers.enqueue(true);
    QVERIFY(w.testConnection());
    QCOMPARE(ui.lastMessage(),
             QStringLiteral("Box: ") + withDetails(QStringLiteral("服务器连接成功！"),
                                                   QStringLiteral("服务器证书指纹：") + second));
    QCOMPARE(remote::KnownServers(known).pinned(key), second);
}

QUILLON_TEST(TestPins);

#include "tst_pins.moc"
