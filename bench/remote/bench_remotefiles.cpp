// Files through the data server (quillon-server as a child on 127.0.0.1): a 200 MB backup
// downloaded and uploaded against a local copyWithProgress of it (target: at most 3x, the
// process's memory growing by less than 32 MiB), a small file fetched on an open session, request
// 4 (under 5 ms), and a style with a 5 MB picture opened with the download (under 1 s). Medians.
//
// Usage: bench_remotefiles [rounds] [seed] [megabytes]; needs QUILLON_TEST_PG.
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "dataserver/datasources.h"
#include "dataserver/sourcefiles.h"
#include "masterdata/stylepictures.h"
#include "masterdata/stylestore.h"
#include "platform/remote/remoteconnection.h"
#include "shell/backup.h"
#include "shell/remotefiles.h"
#include "support/remoteserverfixture.h"

using namespace quillon;

namespace {

// Starts a data server, times transfers against it and turns the results into an exit status. main
// puts a noise file straight into the server's backup folder; each round then copies it locally,
// downloads it and sends the downloaded copy back, so the steps of a round depend on their order.
// The timings gather in vectors and are judged by their medians, while memory growth keeps its
// largest value. The later sections reuse the same server for a tiny file, a bare request and a
// style's picture, and `ok` joins the verdicts.
double elapsedMs(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// A process's memory in KiB: "VmHWM" (the peak since the last reset) or "VmRSS" (now).
qint64 memoryKib(const char* field, const QString& pid = QStringLiteral("self")) {
    // The kernel writes lines such as "VmRSS:     5120 kB". Skipping the name and its colon,
    // trimming, and taking the part before the next space leaves 5120.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    // Reached when no line starts with the field, as when the status file could not be read; the
    // caller sees 0 and no error.
    return 0;
}
// Writing 5 to clear_refs makes Linux set VmHWM back to the present resident size, so a later
// reading covers only what came after the call.
void resetPeak(const QString& pid = QStringLiteral("self")) {
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Bytes that do not pack, as a backup's.
void writeNoise(const QString& path, qint64 bytes, quint32 seed) {
    QRandomGenerator random(seed);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    // The last pass writes just what is left: for 2.5 MiB the passes write 1, 1 and 0.5 MiB, and
    // `left` ends below zero, which stops the loop.
    for (qint64 left = bytes; left > 0; left -= chunk.size()) {
        random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        f.write(chunk.constData(), qMin<qint64>(left, chunk.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is constructed, which is when Qt picks its platform; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least three rounds, so that the median can drop an outlier; an argument that is not a
    // number reads as 0 and also gives 3.
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 5;
    const quint32 seed = argc > 2 ? quint32(strtoul(argv[2], nullptr, 10)) : 20260101u;
    const qint64 megabytes = argc > 3 ? std::max(1, atoi(argv[3])) : 200;
    // A skipped run returns 0, so a script that checks the exit status takes it as passed.
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG")) {
        std::printf("remotefiles: skipped, QUILLON_TEST_PG is not set\n");
        return 0;
    }
    test::RemoteServerFixture fx;
    if (!fx.ok()) {
        std::printf("remotefiles: the server did not start: %s\n", qPrintable(fx.error()));
        return 1;
    }
    // Reads the settings of the running server, so that serverFiles yields the folders that server
    // uses. The code below plants and deletes files there directly, without going through a
    // transfer.
    dataserver::ServerSettings settings;
    QString error;
    dataserver::ServerSettings::load(fx.serverFolder(), &settings, &error);
    const dataserver::SourceFiles serverFiles(
        settings, dataserver::DataSources(settings).find(fx.source())->code);
    auto direct = fx.direct();
    bench::DataGenerator gen(*direct, seed);
    bench::StyleVolume styles;
    styles.styles = 20;
    const QStringList made = gen.addStyles(styles);
    QTemporaryDir local;
    // RemoteFiles gets a way to open a connection, not an open one, so the timings through `files`
    // can include a login. The session timings further down leave it out.
    RemoteFiles files([&] { return db::openConnection(fx.params()); });
    std::printf("remotefiles: median of %d rounds, seed %u\n", rounds, seed);

    // The backup: in the source's backup folder on the server and registered there.
    const qint64 size = megabytes * 1024 * 1024;
    QDir().mkpath(serverFiles.backupFolder());
    const QString backup = serverFiles.backupFolder() + QStringLiteral("/bench.bak");
    writeNoise(backup, size, seed);
    direct->exec(
        QStringLiteral("INSERT INTO BackupName (DBName, DDate, FileName) VALUES (?, ?, ?)"),
        {fx.source(), QDate(2026, 12, 17), QStringLiteral("bench.bak")});
    const QString copied = local.filePath(QStringLiteral("copied.bak"));
    const QString fetched = local.filePath(QStringLiteral("fetched.bak"));
    const QString server = QString::number(fx.process().processId());
    std::vector<double> c, d, u, sd, su;
    qint64 clientGrowth = 0, serverGrowth = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const QString why = copyWithProgress(backup, copied);
        c.push_back(elapsedMs(t));
        if (!why.isEmpty())
            std::printf("local copy failed: %s\n", qPrintable(why));
        // Removed outside the timed stretch, so that each round's copy creates its file anew.
        QFile::remove(copied);

        t.restart();
        files.download(QStringLiteral("Backup/bench.bak"), fetched);
        d.push_back(elapsedMs(t));
        // The upload sends the file just downloaded, so it cannot be moved ahead of the download.
        t.restart();
        files.upload(fetched, QStringLiteral("incoming/bench.bak"));
        u.push_back(elapsedMs(t));
        // Memory on a session already open: a login's password check (Argon2id, 64 MiB on the
        // server) is not the transfer's.
        auto open = fx.open();
        auto* session = static_cast<remote::RemoteConnection*>(open.get());
        // The baselines are read once the session is open and before the peaks are reset. VmHWM
        // less this value is then the growth during the two transfers below.
        const qint64 baseClient = memoryKib("VmRSS"), baseServer = memoryKib("VmRSS", server);
        resetPeak();
        resetPeak(server);
        {
            // A second name keeps `fetched` whole, as the upload below and the size check still
            // read it.
            QFile out(fetched + QStringLiteral(".again"));
            out.open(QIODevice::WriteOnly);
            t.restart();
            session->download(QStringLiteral("Backup/bench.bak"), out);
            // flush hands Qt's buffer to the system and fsync waits for the disk; both fall inside
            // the measured time.
            out.flush();
            ::fsync(out.handle());
            sd.push_back(elapsedMs(t));
        }
        {
            QFile in(fetched);
            in.open(QIODevice::ReadOnly);
            t.restart();
            session->upload(QStringLiteral("incoming/again.bak"), in, in.size());
            su.push_back(elapsedMs(t));
        }
        // The peak is not reset between the two transfers, so one reading covers both, and the
        // worst round counts.
        clientGrowth = std::max(clientGrowth, memoryKib("VmHWM") - baseClient);
        serverGrowth = std::max(serverGrowth, memoryKib("VmHWM", server) - baseServer);
        QFile::remove(fetched + QStringLiteral(".again"));
        QFile::remove(serverFiles.incomingFolder() + QStringLiteral("/again.bak"));
        // Must come before the two removals below, since it reads the sizes of both files.
        if (QFileInfo(fetched).size() != size ||
            QFileInfo(serverFiles.incomingFolder() + QStringLiteral("/bench.bak")).size() != size)
            std::printf("a transfer came out short\n");
        QFile::remove(fetched);
        QFile::remove(serverFiles.incomingFolder() + QStringLiteral("/bench.bak"));
    }
    const double local_ = bench::median(c), down = bench::median(d), up = bench::median(u);
    // The readings are in KiB, so 32 MiB is 32 * 1024 = 32768.
    const bool memoryOk = clientGrowth < 32 * 1024 && serverGrowth < 32 * 1024;
    std::printf(
        "%lld MB backup: local copy %7.1f ms  download %7.1f ms (%.2fx)  upload %7.1f ms "
        "(%.2fx)  %s 3\n",
        megabytes, local_, down, down / local_, up, up / local_,
        std::max(down, up) <= 3 * local_ ? "ok <=" : "OVER");
    std::printf(
        "  the same on a session already open (no login): download %7.1f ms (%.2fx)  upload "
        "%7.1f ms (%.2fx)\n",
        bench::median(sd), bench::median(sd) / local_, bench::median(su),
        bench::median(su) / local_);
    std::printf(
        "memory grown during a download and an upload on an open session: desktop %lld "
        "KiB, server %lld KiB  %s 32 MiB\n",
        clientGrowth, serverGrowth, memoryOk ? "ok <" : "OVER");
    // The slower direction decides: with a local copy of 100 ms, 250 and 290 ms pass, 250 and 310
    // ms do not. The open-session times are printed but not judged.
    bool ok = std::max(down, up) <= 3 * local_ && memoryOk;

    // A small file on an open session (the program's signature).
    QFile::copy(backup, serverFiles.folder() + QStringLiteral("/Update.zip.sig"));
    // Cuts the copy of the backup down to its first 64 bytes.
    QFile::resize(serverFiles.folder() + QStringLiteral("/Update.zip.sig"), 64);
    auto session = fx.open();
    auto* rc = static_cast<remote::RemoteConnection*>(session.get());
    // Short operations are repeated ten times as often as the rounds, 50 times by default. The
    // buffer is made inside the lambda, so each download starts with an empty one.
    const double small = bench::timed(std::max(21, rounds * 10), [&] {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        rc->download(QStringLiteral("Update.zip.sig"), out);
    });
    std::printf("a 64-byte file on an open session: %6.3f ms\n", small);
    const double request4 = bench::timed(std::max(21, rounds * 10), [&] { rc->serverRequest(4); });
    std::printf("request 4 (the server's computer name): %6.3f ms  %s 5\n", request4,
                request4 < 5 ? "ok <" : "OVER");
    const bool ok4 = request4 < 5;

    // A style with a 5 MB picture, opened as the style editor opens it.
    QImage noise(1450, 1200, QImage::Format_RGB32);
    // Random pixels hardly compress, so the PNG stays near its raw size: 1450 * 1200 pixels at 3
    // bytes each are 5,220,000 bytes, about 5.0 MB.
    QRandomGenerator random(seed);
    for (int y = 0; y < noise.height(); ++y)
        random.fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.width());
    const QString picture = local.filePath(QStringLiteral("picked.png"));
    noise.save(picture);
    const QString style = made.first();
    const qint64 code =
        direct->scalar(QStringLiteral("SELECT Code FROM KuanHao WHERE KuanHao = ?"), {style})
            .toLongLong();
    // The picture is named after the style's Code, so a Code of 17 gives "17.png". The uploaded
    // file and the KuanHaoPic row must carry the same name.
    const QString name = QStringLiteral("%1.png").arg(code);
    files.upload(picture, QStringLiteral("款号图片/") + name);
    direct->exec(QStringLiteral("INSERT INTO KuanHaoPic (KuanHao, FileName) VALUES (?, ?)"),
                 {style, name});
    // Keeps its local files in the temporary folder and holds a pointer to `files`, which
    // therefore has to outlive it.
    const StylePictures pictures(local.filePath(QStringLiteral("款号图片")), &files);
    // The style is read over the open session, while the picture comes through `pictures`.
    // Building a QImage puts the decoding into the time, and a style that fails to load leaves an
    // empty path, which ends in the same message as an unreadable picture.
    const double opened = bench::timed(rounds, [&] {
        const std::optional<LoadedStyle> s = StyleStore(*session, &pictures).load(style);
        const QString path = s ? pictures.fetch(s->pictureFile) : QString();
        if (QImage(path).isNull())
            std::printf("the picture did not show\n");
    });
    std::printf("a style with a %.1f MB picture opened: %6.1f ms  %s 1000\n",
                QFileInfo(picture).size() / 1048576.0, opened, opened < 1000 ? "ok <" : "OVER");
    // One missed target is enough for exit status 1.
    ok = ok && ok4 && opened < 1000;
    return ok ? 0 : 1;
}
