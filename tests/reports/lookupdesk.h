/*
 * Extends the capture desk with a larger order, freely chosen processes and ticket rows written
 * straight to the table, and turns a printout into text that a test can compare. Printing runs
 * through the real dialog and preview: a timer operates the dialog, a preview runner saves the
 * PDF, and pdftotext extracts its text. Both hooks must be in place before the print callback
 * starts.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "capture/capturedesk.h"
#include "platform/core/apppaths.h"
#include "platform/report/previewwindow.h"
#include "printing/printdispatch.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "support/dbfixture.h"

namespace quillon::test {

// The capture desk's order D1 cut in three lays of three bundles of ten pieces (bundles 1-3,
// 4-6, 7-9), with the style's processes set to `processes` in GX order.
class LookupDesk : public CaptureDesk {
public:
    LookupDesk(TempDatabase& tdb, const QList<int>& processes = {1, 2, 3, 4, 5})
        : CaptureDesk(tdb, 3, 10) {
        cutLay(QStringLiteral("D1"), 3, 10);
        cutLay(QStringLiteral("D1"), 3, 10);
        setProcesses(QStringLiteral("K1"), processes);
    }
    void setProcesses(const QString& style, const QList<int>& processes) {
        // Replaces the style's whole process list. Position and number are separate: {3, 1} stores
        // process 3 at GX 1 and process 1 at GX 2.
        conn().exec(QStringLiteral("DELETE FROM STYLE WHERE KuanHao = ?"), {style});
        for (int i = 0; i < processes.size(); ++i)
            conn().exec(QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, "
                                       "JiaGe1) VALUES (?, ?, ?, ?, 0.5)"),
                        {style, i + 1, processes[i], QStringLiteral("工序%1").arg(processes[i])});
    }
    // Rows as "worker:process:bundle:pieces", bundle "-" for none.
    void addRows(const QStringList& rows, const QString& table = QStringLiteral("T1001")) {
        // Numbering restarts at 1 on every call, so a second call for the same table repeats
        // TiaoMa values.
        int tiaoMa = 1;
        for (const QString& r : rows) {
            const QStringList f = r.split(u':');
            // "A01:2:-:10" becomes worker A01, process 2, a NULL bundle and 10 pieces; all four
            // fields must be present.
            TicketRows(conn(), table.mid(1))
                .insert(QStringLiteral("(TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, JiaGeFlag, "
                                       "RiQi) VALUES (?, ?, ?, ?, ?, 1, ?)"),
                        {tiaoMa++, f[0], f[2] == QStringLiteral("-") ? QVariant() : f[2].toInt(),
                         f[1].toInt(), f[3].toInt(), kDay});
        }
    }
    // Prints through the print dialog's preview to a PDF; returns its text.
    QString previewToPdf(QWidget& w, const QString& dir, const QString& templateName,
                         const QString& shot, const std::function<void()>& print) {
        const QString pdf = dir + QLatin1Char('/') + shot + QStringLiteral(".pdf");
        // Set first, because the report directory is asked for right after it.
        paths::setProgramDir(dir);
        QDir().mkpath(paths::reportDir());
        // QFile::copy does not overwrite, so a template already in `dir` stays as it is.
        QFile::copy(
            sourceDir() + QStringLiteral("/report/") + templateName + QStringLiteral(".qrt"),
            builtInTemplateFile(paths::reportDir(), templateName));
        TemplateStore(conn()).seed(paths::reportDir());
        setPreviewRunner([&](report::PreviewWindow& preview) {
            preview.resize(1000, 700);
            preview.show();
            screenshot(preview, shot);
            // Queued before the click, which asks for the file name.
            ui.fileAnswers << pdf;
            preview.findChild<QPushButton*>(QStringLiteral("PdfButton"))->click();
        });
        // Queued before print(), since the dialog's own event loop has to fire it; reject() then
        // closes the dialog so that print() can return.
        QTimer::singleShot(0, &w, [&] {
            if (auto* dialog = w.findChild<TFPrint*>()) {
                dialog->DYYLClick();
                dialog->reject();
            }
        });
        print();
        // The runner captures locals of this call by reference and must not outlive it.
        setPreviewRunner(nullptr);
        if (const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR"); !dir.isEmpty())
            QFile::copy(pdf, dir + QLatin1Char('/') + shot + QStringLiteral(".pdf"));
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // waitForFinished() is also false when the program could not start.
        if (!text.waitForFinished() || text.exitCode() != 0)
            return QStringLiteral("(pdftotext failed)");
        return QString::fromUtf8(text.readAllStandardOutput());
    }
};

}  // namespace quillon::test
