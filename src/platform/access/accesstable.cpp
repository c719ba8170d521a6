/*
 * Gets one table out of an Access file by running an export program and parsing the CSV it prints.
 * readAccessTable checks the file's signature, finds the program, starts it with a small
 * environment, drains its output under a time and a size limit, and looks at the exit state before
 * it parses anything. A failing step returns at once with a detail text; where it sets no status,
 * the default ReaderFailed stands. The table is filled only on the path that ends in Ok.
 */
#include "platform/access/accesstable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace quillon::access {

namespace {

constexpr qint64 kMaxOutput = 64LL * 1024 * 1024;

// A variable set to empty text counts as unset. The result is empty when the search finds no
// program, and readAccessTable tests for that before starting anything.
QString readerProgram() {
    const QString own = qEnvironmentVariable("QUILLON_MDB_EXPORT");
    if (!own.isEmpty())
        return own;
    return QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
}

}  // namespace

int AccessTable::column(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool looksLikeAccessFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(32);
    // The length 4 is given because the literal holds zero bytes, which would otherwise end it at
    // once. Four bytes plus a 15-character name make the minimum of 19.
    return head.size() >= 19 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4)) &&
           (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // `any` marks that the current row has begun, so a blank line gives no row while a line
    // holding only "" or a comma does.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one: "b""c" in the text becomes b"c. A
                // single quote ends the quoted part, and commas and line ends before it are plain
                // field text.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            if (any || !field.isEmpty()) {
                row << field;
                rows << row;
            }
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Keeps a last row that has no line end after it.
    if (any || !field.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

AccessResult readAccessTable(const QString& file, const QString& table, int timeoutMs) {
    AccessResult r;
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!looksLikeAccessFile(path)) {
        r.status = AccessResult::NotAccess;
        r.detail = path;
        return r;
    }
    const QString program = readerProgram();
    if (program.isEmpty()) {
        r.detail = QStringLiteral("mdb-export not found");
        return r;
    }
    QProcess p;
    // The environment starts empty, so the child gets just the variables inserted here. The UTF-8
    // setting must match the fromUtf8 calls that decode the output below.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("MDB_JET3_CHARSET"), QStringLiteral("CP936"));
    env.insert(QStringLiteral("MDBICONV"), QStringLiteral("UTF-8"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // The path is absolute: it never reads as an option.
    p.start(program, {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d"), QStringLiteral("-T"),
                      QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-e"),
                      QStringLiteral("-b"), QStringLiteral("strip"), path, table});
    if (!p.waitForStarted(timeoutMs)) {
        r.detail = program + QStringLiteral(": ") + p.errorString();
        return r;
    }
    p.closeWriteChannel();
    QByteArray out;
    QElapsedTimer clock;
    // The clock starts after the program has started, so the start and the run may each take up to
    // timeoutMs.
    clock.start();
    while (p.state() != QProcess::NotRunning) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || out.size() > kMaxOutput) {
            p.kill();
            p.waitForFinished(5000);
            r.detail = out.size() > kMaxOutput ? QStringLiteral("mdb-export: output too large")
                                               : QStringLiteral("mdb-export: timed out");
            return r;
        }
        // Waits in slices of at most 200 ms, so that both limits are tested again even while the
        // child is silent.
        p.waitForReadyRead(int(qMin<qint64>(left, 200)));
        out += p.readAllStandardOutput();
    }
    // Picks up what arrived between the last read and the exit; the size therefore has to be
    // tested once more below.
    out += p.readAllStandardOutput();
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (out.size() > kMaxOutput) {
        r.detail = QStringLiteral("mdb-export: output too large");
        return r;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.status = err.contains(QStringLiteral("does not exist"), Qt::CaseInsensitive)
                       ? AccessResult::NoTable
                       : AccessResult::ReaderFailed;
        r.detail = QStringLiteral("mdb-export: ") + err;
        return r;
    }
    QList<QStringList> rows = parseCsv(QString::fromUtf8(out));
    // An empty table still has its header line, so output without any row is taken as a missing
    // table.
    if (rows.isEmpty()) {
        r.status = AccessResult::NoTable;
        r.detail = QStringLiteral("mdb-export: no header");
        return r;
    }
    r.table.columns = rows.takeFirst();
    r.table.rows = rows;
    r.status = AccessResult::Ok;
    return r;
}

}  // namespace quillon::access
