/*
 * Fetches over HTTP in two ways: a small body into memory, where any failure gives nullopt, and an
 * update package into a file, where a text names the cause. Both run an asynchronous Qt request
 * inside a local event loop, so the caller waits for the end. The slots cancel with abort(), which
 * finishes the reply and so ends the loop; the result is judged only after that. A package address
 * is checked before its request is made, and its redirects on the way.
 */
#include "platform/net/http.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace quillon {

std::optional<QByteArray> HttpGetBytes(const QString& url, qint64 maxBytes, int timeoutMs) {
    const QUrl address(url.trimmed());
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // This limit starts again whenever bytes move; the timer below bounds the whole exchange, so a
    // server that trickles data is cut off too.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    bool tooLarge = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    // Read as it comes, so that an endless body is cut at the limit, not held in memory.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        body += reply->readAll();
        if (body.size() > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A reply that has finished already would not emit finished again, and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Takes what the last readyRead left behind, which is why the size is compared with maxBytes
    // once more below.
    body += reply->readAll();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = !tooLarge && body.size() <= maxBytes &&
                    reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    delete reply;
    if (!ok)
        return std::nullopt;
    return body;
}

namespace net {

QString packageUrlProblem(const QString& url, const QString& officialHost) {
    if (officialHost.trimmed().isEmpty())
        return QStringLiteral("本程序构建时没有设定官方更新网站和签名公钥，不能下载更新");
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.scheme().toLower() != QLatin1String("https"))
        return QStringLiteral("下载地址必须是 https 地址");
    if (!address.userInfo().isEmpty())
        return QStringLiteral("下载地址不能带用户名或密码");
    // The whole host must match: a look-alike host that merely contains the name is another.
    if (address.host().compare(officialHost.trimmed(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("下载地址不是官方网站");
    return {};
}

namespace {

// Says whether a download from a may go on to b. A missing port counts as 443, so a host without a
// port matches the same host with :443, but not with :8443. Only b is tested for a user name, as a
// has passed packageUrlProblem.
bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443) &&
           b.userInfo().isEmpty();
}

}  // namespace

QString downloadPackage(const QString& url, const QString& target, const DownloadOptions& options) {
    if (const QString problem = packageUrlProblem(url, options.officialHost); !problem.isEmpty())
        return problem;
    const QUrl address(url.trimmed());
    const QString partPath = target + QStringLiteral(".part");
    QFile::remove(partPath);
    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("无法写入文件 %1：%2").arg(partPath, part.errorString());

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    // Same origin only: every redirect is checked here before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(options.stallTimeoutMs);
    if (!options.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(options.extraCaCertificates);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = manager.get(request);
    QString cause;
    qint64 received = 0;
    qint64 announced = 0;
    // The first cause wins. It is stored before abort(), which itself finishes the reply with a
    // cancel error; with cause set, that error does not replace it.
    auto fail = [&](const QString& why) {
        if (cause.isEmpty())
            cause = why;
        reply->abort();
    };
    // Under this policy the request waits at a redirect until redirectAllowed is emitted. The
    // comparison is with the first address, not with the previous hop.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& to) {
        if (sameOrigin(address, to))
            Q_EMIT reply->redirectAllowed();
        else
            fail(QStringLiteral("服务器把下载转到了其他网站，已拒绝"));
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.toInt();
        if (code >= 300 && code < 400)
            return;  // a redirect, checked above
        if (status.isValid() && (code < 200 || code >= 300))
            return fail(QStringLiteral("服务器回答 %1").arg(code));
        // A missing length reads as 0 and passes here; the count of received bytes then enforces
        // the limit alone.
        announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > options.maxBytes)
            fail(QStringLiteral("更新包太大（%1 字节）").arg(announced));
    });
    // The chunk is counted before it is written, so the file never grows past maxBytes: with a
    // limit of 100 and 80 received, a chunk of 30 makes 110 and is dropped.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > options.maxBytes)
            return fail(QStringLiteral("更新包超过允许的大小"));
        if (part.write(chunk) != chunk.size())
            return fail(QStringLiteral("无法写入文件 %1：%2").arg(partPath, part.errorString()));
        if (options.progress)
            options.progress(received, announced);
    });
    QEventLoop loop;
    QTimer whole;
    whole.setSingleShot(true);
    QObject::connect(&whole, &QTimer::timeout, reply,
                     [&] { fail(QStringLiteral("下载超时，没有在限定时间内完成")); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    whole.start(options.totalTimeoutMs);
    if (!reply->isFinished())
        loop.exec();

    // The aborts made here go through fail() and set a cause, so a cancel without one comes from
    // the stall limit.
    if (cause.isEmpty() && reply->error() != QNetworkReply::NoError) {
        cause = reply->error() == QNetworkReply::OperationCanceledError ||
                        reply->error() == QNetworkReply::TimeoutError
                    ? QStringLiteral("服务器长时间没有传送数据")
                    : reply->errorString();
    }
    delete reply;
    // Writes are buffered, so a full disk may show only at this flush, which must succeed before
    // the rename.
    if (cause.isEmpty() && !part.flush())
        cause = QStringLiteral("无法写入文件 %1：%2").arg(partPath, part.errorString());
    part.close();
    if (cause.isEmpty()) {
        // QFile::rename does not replace an existing file, so the old target has to go first.
        QFile::remove(target);
        if (!QFile::rename(partPath, target))
            cause = QStringLiteral("无法写入文件 %1").arg(target);
    }
    if (!cause.isEmpty())
        QFile::remove(partPath);
    return cause;
}

}  // namespace net
}  // namespace quillon
