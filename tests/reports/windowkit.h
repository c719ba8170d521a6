#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>
#include <QtTest>

#include "platform/core/apppaths.h"
#include "printing/templatestore.h"
#include "shell/datamodule.h"
#include "support/testregistry.h"

namespace quillon::test {

// What the report window tests share: pictures, printed text, the built-in templates.

// Saves a picture of the window when QUILLON_SCREENSHOT_DIR names a folder.
inline void screenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

inline QString pdfText(const QString& pdf) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished() || text.exitCode() != 0)
        return QStringLiteral("(pdftotext failed)");
    return QString::fromUtf8(text.readAllStandardOutput());
}

// One part of a workbook's zip as text.
inline QString xlsxEntry(const QString& book, const QString& entry) {
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile;sys.stdout.write(zipfile.ZipFile(sys.argv[1])"
                            ".read(sys.argv[2]).decode())"),
             book, entry});
    if (!p.waitForFinished() || p.exitCode() != 0)
        return QStringLiteral("(unreadable)");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Copies the shipped templates into the program's report folder and seeds the store.
inline void installTemplates(const QStringList& names) {
    QDir().mkpath(paths::reportDir());
    for (const QString& name : names)
        QVERIFY(QFile::copy(
            test::sourceDir() + QStringLiteral("/report/") + name + QStringLiteral(".qrt"),
            builtInTemplateFile(paths::reportDir(), name)));
    TemplateStore(dm().db()).seed(paths::reportDir());
}

}  // namespace quillon::test
