/*
 * Fetches an update package, checks its signature, unpacks it and puts its files into the program
 * folder. Each stage ends with a cause in words, empty when it succeeded, and a stage that fails
 * clears away what it made. A package is downloaded and verified first, then unpacked into a
 * staging folder, where every entry name is judged before a byte is written, and last moved file
 * by file into place. The stages share no state besides the paths they are given, so the caller
 * has to run them in that order.
 */
#include "platform/update/package.h"

#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "platform/net/http.h"
#include "platform/update/trust.h"

namespace quillon::update {

bool verifyPackage(const QString& file, const QByteArray& signature, const QByteArray& publicKey) {
    // libsodium takes both arrays as bare pointers of fixed length, so a shorter signature or key
    // would be read past its end.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // sodium_init gives 1 when the library is already set up, so a negative result is the one that
    // means failure.
    if (sodium_init() < 0)
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    static const unsigned char empty = 0;
    const uchar* data = size > 0 ? f.map(0, size) : &empty;
    if (!data)
        return false;
    const bool ok =
        crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(signature.constData()), data, quint64(size),
            reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
    if (size > 0)
        f.unmap(const_cast<uchar*>(data));
    return ok;
}

QString fetchVerifiedPackage(const QString& url, const QString& target, const Trust& trust,
                             const std::function<void(qint64, qint64)>& progress,
                             QByteArray* verified) {
    // Asked before any request is made: without a host or a key the function returns with `target`
    // untouched.
    if (const QString problem = trust.problem(); !problem.isEmpty())
        return problem;
    const QString sigPath = target + QStringLiteral(".sig");
    net::DownloadOptions options;
    options.officialHost = trust.host;
    options.extraCaCertificates = trust.extraCaCertificates;
    options.progress = progress;
    QString cause = net::downloadPackage(url, target, options);
    if (cause.isEmpty()) {
        // A copy, so the signature is fetched under the same host and certificate rules as the
        // package. Its size is capped at one signature, and it reports no progress of its own.
        net::DownloadOptions sigOptions = options;
        sigOptions.maxBytes = crypto_sign_BYTES;
        sigOptions.progress = {};
        // Trimmed before the suffix goes on, since a trailing blank in `url` would otherwise end
        // up in the middle of the address.
        cause = net::downloadPackage(url.trimmed() + QStringLiteral(".sig"), sigPath, sigOptions);
        if (!cause.isEmpty())
            cause = QStringLiteral("没有取得更新包的签名：") + cause;
    }
    if (cause.isEmpty()) {
        QFile sig(sigPath);
        // A signature file that cannot be opened becomes an empty array, which verifyPackage
        // refuses by its length.
        const QByteArray signature = sig.open(QIODevice::ReadOnly) ? sig.readAll() : QByteArray();
        if (!verifyPackage(target, signature, trust.publicKey))
            cause = QStringLiteral("更新包的签名不正确，已删除下载的文件");
        else if (verified)
            *verified = signature;
    }
    // Removed after success too; a caller that needs the signature later takes it from `verified`,
    // which is set on success alone.
    QFile::remove(sigPath);
    if (!cause.isEmpty())
        QFile::remove(target);
    return cause;
}

// ---- SafeUnzip -------------------------------------------------------------------------

namespace {

bool isDatabaseFile(const QString& name) {
    const QString lower = name.toLower();
    for (const char* ext : {".db", ".db-wal", ".db-shm", ".db-journal", ".mdb", ".mdf", ".ldf"})
        if (lower.endsWith(QLatin1String(ext)))
            return true;
    return false;
}

}  // namespace

// Judges the name as text, without looking at the disk. One trailing slash marks a folder and is
// dropped first, so "a/" passes as "a", while "a//" still leaves an empty part and is refused.
QString entryNameProblem(const QString& name, const QStringList& protectedNames) {
    QString path = name;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
        (path.size() > 1 && path[1] == QLatin1Char(':')) || path.contains(QChar(0)))
        return QStringLiteral("更新包中有不允许的文件名：%1").arg(name);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return QStringLiteral("更新包中有不允许的文件名：%1").arg(name);
    // The reserved names are compared with the first path part: "backup/x.txt" is refused,
    // "docs/backup/x.txt" is not. Database files are recognised by the last part, at any depth.
    const QString first = parts.first();
    static const QStringList kept = {QStringLiteral("Connect.ini"),
                                     QStringLiteral("Backup"),
                                     QStringLiteral("BackUp"),
                                     QStringLiteral(".quillon.lock"),
                                     QStringLiteral(".quillon-update.lock"),
                                     QStringLiteral(".quillon-instances"),
                                     QStringLiteral(".update-staging")};
    for (const QString& k : kept + protectedNames)
        if (first.compare(k, Qt::CaseInsensitive) == 0)
            return QStringLiteral("更新包不能替换 %1").arg(name);
    if (isDatabaseFile(parts.last()))
        return QStringLiteral("更新包不能替换数据库文件 %1").arg(name);
    return {};
}

namespace {

// zip_discard closes the archive without writing anything back to it.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Works in two passes: the first collects and checks the entries, the second writes them. On a
// failure it returns at once and leaves the partly filled folder to SafeUnzip, which removes it.
QString unzipInto(zip_t* archive, const QString& staging, const UnzipLimits& limits) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > limits.maxEntries)
        return QStringLiteral("更新包的文件太多");
    struct Entry {
        zip_uint64_t index;
        QString name;
        bool dir;
        mode_t mode;
    };
    QList<Entry> entries;
    QSet<QString> seen;
    qint64 announced = 0;
    // Every entry is checked before the first byte is written.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0)
            return QStringLiteral("更新包已损坏");
        const QString name = QString::fromUtf8(st.name);
        if (const QString p = entryNameProblem(name, limits.protectedNames); !p.isEmpty())
            return p;
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return QStringLiteral("更新包中有加密的文件：%1").arg(name);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &opsys, &attributes);
        const bool dir = name.endsWith(QLatin1Char('/'));
        mode_t mode = dir ? 0755 : 0644;
        // The upper 16 bits hold Unix permissions when the entry was made on Unix; other entries
        // keep the defaults above. For example 0104777 becomes 0775, and 0100555 becomes 0755
        // because the owner can always read and write.
        if (opsys == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) {
            const mode_t unixMode = mode_t(attributes >> 16);
            const mode_t type = unixMode & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                return QStringLiteral("更新包中有链接或设备文件：%1").arg(name);
            // No setuid, setgid or sticky bit, nothing writable by others.
            mode = (unixMode & 0777 & ~mode_t(S_IWOTH)) | S_IRUSR | S_IWUSR;
            if (dir)
                mode |= S_IXUSR;
        }
        // Lower case and without the slash, so "Lib/" and "lib", or "A.txt" and "a.TXT", count as
        // the same path.
        QString key = name.toLower();
        if (key.endsWith(QLatin1Char('/')))
            key.chop(1);
        if (seen.contains(key))
            return QStringLiteral("更新包中有重复的文件：%1").arg(name);
        seen.insert(key);
        // Declared sizes let an oversized package be refused before anything is written. They may
        // be absent, so the bytes really unpacked are counted again below.
        if (st.valid & ZIP_STAT_SIZE) {
            announced += qint64(st.size);
            if (announced > limits.maxBytes)
                return QStringLiteral("更新包解压后太大");
        }
        entries.append(Entry{zip_uint64_t(i), name, dir, mode});
    }
    // A folder entry and a file entry of the same path (or a file under a file) collide.
    for (const Entry& e : entries) {
        QString path = e.name.toLower();
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        // Walks through the parent folders of the path: "a/b/c.txt" gives "a", then "a/b". A file
        // entry with one of those names could not also be a folder. `seen` misses this, as the
        // keys differ.
        for (int at = path.indexOf(QLatin1Char('/')); at > 0;
             at = path.indexOf(QLatin1Char('/'), at + 1))
            for (const Entry& f : entries)
                if (!f.dir && f.name.toLower() == path.left(at))
                    return QStringLiteral("更新包中有重复的文件：%1").arg(e.name);
    }

    QDir root(staging);
    qint64 written = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (const Entry& e : entries) {
        const QString target = root.filePath(e.dir ? e.name.chopped(1) : e.name);
        if (e.dir) {
            if (!QDir().mkpath(target))
                return QStringLiteral("无法建立文件夹 %1").arg(target);
            continue;
        }
        // A zip need not hold entries for its folders, so the parents are made here as well.
        if (!QDir().mkpath(QFileInfo(target).path()))
            return QStringLiteral("无法建立文件夹 %1").arg(QFileInfo(target).path());
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(zip_fopen_index(archive, e.index, 0),
                                                             zip_fclose);
        if (!in)
            return QStringLiteral("更新包已损坏：%1").arg(e.name);
        QFile out(target);
        // NewOnly fails when the file is already there, so no entry can write over an earlier one.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QStringLiteral("无法写入 %1：%2").arg(target, out.errorString());
        for (;;) {
            // libzip checks the CRC when the entry's end is read and reports it as an error.
            const zip_int64_t n = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                return QStringLiteral("更新包已损坏：%1").arg(e.name);
            if (n == 0)
                break;
            written += n;
            if (written > limits.maxBytes)
                return QStringLiteral("更新包解压后太大");
            if (out.write(buffer.constData(), n) != n)
                return QStringLiteral("无法写入 %1：%2").arg(target, out.errorString());
        }
        // Brings out errors of data still in QFile's buffer, such as a full disk, while they can
        // still be reported.
        if (!out.flush())
            return QStringLiteral("无法写入 %1：%2").arg(target, out.errorString());
        out.close();
        // chmod is not narrowed by the process's umask, so the file gets exactly the mode worked
        // out above.
        if (::chmod(QFile::encodeName(target).constData(), e.mode) != 0)
            return QStringLiteral("无法设置 %1 的权限").arg(target);
    }
    return {};
}

}  // namespace

QString SafeUnzip(const QString& zipPath, const QString& staging, const UnzipLimits& limits) {
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    // Opened before the staging folder is touched: a file that is no zip leaves an earlier staging
    // folder as it was.
    if (!archive)
        return QStringLiteral("更新包不是完整的 zip 文件");
    // Leftovers of an earlier run would make the NewOnly opens fail or be installed along with the
    // new files.
    if (QFileInfo::exists(staging) && !QDir(staging).removeRecursively())
        return QStringLiteral("无法清除临时文件夹 %1").arg(staging);
    if (!QDir().mkpath(staging))
        return QStringLiteral("无法建立临时文件夹 %1（程序文件夹不能写入？）").arg(staging);
    const QString cause = unzipInto(archive.get(), staging, limits);
    if (!cause.isEmpty())
        QDir(staging).removeRecursively();
    return cause;
}

// ---- InstallStaged ---------------------------------------------------------------------

InstallResult InstallStaged(const QString& staging, const QString& programDir,
                            const QString& backupDir,
                            const std::function<bool(int step)>& beforeStep) {
    InstallResult result;
    QStringList files;
    QDirIterator it(staging, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(staging).relativeFilePath(it.next()));
    // A fixed order makes the step numbers given to `beforeStep` repeatable. With a.txt present
    // and b.txt new, step 0 backs up a.txt, 1 places the new a.txt and 2 places b.txt.
    files.sort();

    struct Move {
        QString from, to;
    };
    QList<Move> done;
    QStringList madeDirs;
    int step = 0;
    auto mkdirs = [&](const QString& dir) {
        // Remembers every folder it creates, so that undoing removes them again.
        QStringList missing;
        // Climbs until a folder exists, putting each missing one in front, so parents are made
        // first: with /app present, /app/a/b gives /app/a, then /app/a/b.
        for (QString d = QDir::cleanPath(dir); !QFileInfo::exists(d); d = QFileInfo(d).path())
            missing.prepend(d);
        for (const QString& d : missing) {
            if (!QDir().mkdir(d))
                return false;
            // Noted one at a time, so that folders made before a failure are undone too.
            madeDirs.append(d);
        }
        return true;
    };
    auto move = [&](const QString& from, const QString& to) {
        const bool allowed = !beforeStep || beforeStep(step);
        ++step;
        if (!allowed || !mkdirs(QFileInfo(to).path()) || !QFile::rename(from, to))
            return false;
        // Recorded after the rename succeeded, so the undo touches completed moves alone. Their
        // order matters: QFile::rename does not overwrite, so a new file has to leave its place
        // before the old one can return.
        done.append(Move{from, to});
        return true;
    };

    for (const QString& rel : files) {
        const QString target = QDir(programDir).filePath(rel);
        const QFileInfo present(target);
        // exists() follows links and is false for a dangling one, which still occupies the name
        // and has to be moved away.
        if (present.exists() || present.isSymLink()) {
            if (present.isDir()) {
                result.error = QStringLiteral("%1 是文件夹，不能用文件替换").arg(target);
                break;
            }
            if (!move(target, QDir(backupDir).filePath(rel))) {
                result.error =
                    QStringLiteral("无法把 %1 移入备份文件夹（程序文件夹不能写入？）").arg(target);
                break;
            }
            result.replaced.append(rel);
        } else {
            result.added.append(rel);
        }
        if (!move(QDir(staging).filePath(rel), target)) {
            result.error =
                QStringLiteral("无法把新版本放到 %1（程序文件夹不能写入？）").arg(target);
            break;
        }
    }
    if (result.error.isEmpty())
        return result;

    // Undo in reverse: every file goes back where it was, every new folder is removed.
    for (auto m = done.crbegin(); m != done.crend(); ++m)
        QFile::rename(m->to, m->from);
    // Deepest folders first, as rmdir removes a folder only when it is empty.
    for (auto d = madeDirs.crbegin(); d != madeDirs.crend(); ++d)
        QDir().rmdir(*d);
    // With everything undone, the lists must not name files as replaced or added.
    result.replaced.clear();
    result.added.clear();
    return result;
}

}  // namespace quillon::update
