// The server's window and dovan's test against it, as a user meets them.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "dataserver/dataserver.h"
#include "dataserver/tfserver.h"
#include "dovan/tf_dovan.h"
#include "platform/core/apppaths.h"
#include "platform/db/connection.h"
#include "support/remoteserverfixture.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// The result is null unless a child has both this object name and the type W. The callers use it
// at once without a test, so the names in this test have to follow those the windows give their
// widgets.
template <typename W>
W* child(QWidget& w, const char* name) {
    return w.findChild<W*>(QString::fromLatin1(name));
}

// Does nothing unless the variable names a folder. The folder must exist already, because saving a
// pixmap does not create one.
void shoot(QWidget& w, const char* name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOTS");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// The server on a thread of its own, so that this thread's blocking desktops can reach it.
class ServerThread {
public:
    explicit ServerThread(const QString& folder) {
        QString error;
        dataserver::ServerSettings::load(folder, &settings, &error);
        // Listening on port 0 makes the system pick a free port. The number has to be read before
        // the close, which gives the port up so that the server itself can listen on it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        settings.port = probe.serverPort();
        probe.close();
        server = new dataserver::DataServer(settings);
        server->moveToThread(&thread);
        thread.start();
        // The server now belongs to the other thread, so start runs there. The blocking call holds
        // this constructor until it returns, which keeps the captured references valid and makes
        // started readable straight after construction.
        QMetaObject::invokeMethod(
            server, [&] { started = server->start(&error); }, Qt::BlockingQueuedConnection);
    }
    ~ServerThread() {
        // The server is deleted on the thread it lives in, while that thread's event loop still
        // runs. After quit nothing would take up this call and it would block for good. The wait
        // is needed too, since destroying a QThread that is still running ends the program.
        QMetaObject::invokeMethod(
            server, [this] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    dataserver::ServerSettings settings;
    dataserver::DataServer* server = nullptr;
    bool started = false;
    QThread thread;
};

}  // namespace

class TestServerWindow : public QObject {
    Q_OBJECT
private slots:
    void addTestAndRemove();
};

void TestServerWindow::addTestAndRemove() {
    test::RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    ServerThread st(fx.serverFolder());
    QVERIFY(st.started);
    test::ScriptedUi ui;
    dataserver::TFserver w(*st.server);
    w.show();
    QVERIFY(
        child<QWidget>(w, "XX")->property("text").toString().contains(st.server->fingerprint()));
    // "新增数据源": the dialog filled as a user would.
    const QString name = fx.source() + QStringLiteral("新");
    // Queued before the click below, because the click opens a modal dialog and returns only when
    // that is closed. The timer fires inside the dialog's own event loop, fills the fields and
    // presses its button, which lets the click return.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        child<QLineEdit>(*d, "MC")->setText(name);
        for (const char* f : {"MM", "QRMM"})
            child<QLineEdit>(*d, f)->setText(QStringLiteral("厂密码"));
        for (const char* f : {"ADMIN", "QRADMIN"})
            child<QLineEdit>(*d, f)->setText(QStringLiteral("admin"));
        shoot(*d, "server-new-source");
        child<QPushButton>(*d, "QD")->click();
    });
    child<QPushButton>(w, "XZ")->click();
    QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 数据源创建成功"));
    auto* grid = child<QTableWidget>(w, "SJY");
    // The fixture's own source and the one just added; the count is back to 1 once the new one is
    // deleted.
    QCOMPARE(grid->rowCount(), 2);
    // dovan's "网络版" test reaches it.
    {
        TF_dovan d(paths::homeDir(), paths::homeDir());
        child<QComboBox>(d, "ComboBox1")->setCurrentIndex(1);
        child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("127.0.0.1"));
        child<QLineEdit>(d, "Edit2")->setText(name);
        child<QLineEdit>(d, "Edit3")->setText(QStringLiteral("厂密码"));
        child<QLineEdit>(d, "Edit4")->setText(QString::number(st.settings.port));
        QVERIFY(d.testConnection());
        QVERIFY2(ui.lastMessage().contains(QStringLiteral("服务器连接成功！")),
                 qPrintable(ui.lastMessage()));
    }
    // "删除数据源" is refused while a desktop is on it.
    db::ConnectParams p = fx.params(name, QStringLiteral("厂密码"));
    // The fixture's parameters are pointed at the port this server thread took at run time.
    p.port = st.settings.port;
    auto desk = db::openConnection(p);
    w.refresh();
    // The deletion works on the current row, and row 1 is the added source, as its desktop column
    // shows on the next line.
    grid->setCurrentCell(1, 1);
    QVERIFY(grid->item(1, 2)->text().contains(QStringLiteral("desk-1")));
    shoot(w, "server-window");
    child<QPushButton>(w, "SC")->click();
    QVERIFY2(ui.lastMessage().contains(QStringLiteral("正在使用")), qPrintable(ui.lastMessage()));
    desk.reset();
    // The server learns of the closed connection on its own thread, some time after the reset, so
    // the test polls until the source is free instead of asking once.
    QTRY_VERIFY(!st.server->sourceInUse(name));
    grid->setCurrentCell(1, 1);
    child<QPushButton>(w, "SC")->click();
    QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 删除数据源成功"));
    QCOMPARE(grid->rowCount(), 1);
}

QUILLON_TEST(TestServerWindow);

#include "tst_serverwindow.moc"
