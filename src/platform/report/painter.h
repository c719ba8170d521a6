#pragma once

#include <QImage>
#include <QPageLayout>
#include <QString>
#include <functional>

#include "platform/report/layout.h"

class QPainter;
class QPrinter;
class QWidget;

namespace quillon::report {

// A length in device dots as a whole number, bounded to ±2^24 (NaN gives 0): a template built
// in code is not checked like a file, and a conversion of a huge double to int is undefined.
int wholeDots(double dots);

// Draws one laid-out page onto any paint device. The painter's transform is left alone: all
// drawing happens in device dots (dotsPerMm of them per millimetre, page corner at origin), so
// that bar codes are snapped to whole dots and scan.
void paintPage(QPainter& painter, const Document& doc, int page, double dotsPerMm);

// The page as an image of the given resolution (preview, tests).
QImage renderPage(const Document& doc, int page, double dpi);

// The paper of a document (size and orientation of its template, no margins).
QPageLayout pageLayoutOf(const Document& doc);

// Writes every page to a PDF file (fonts embedded). Throws ReportError when it cannot.
void writePdf(const Document& doc, const QString& path, const QString& title = {});

// Prints every page on a printer that is already set up. Throws ReportError when it cannot.
void printDocument(const Document& doc, QPrinter& printer);

// Lets the user choose the printer. lastPrinter preselects the printer used last and receives
// the printer chosen, also when the dialog is cancelled. True: print.
using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;
bool choosePrinter(QPrinter& printer, QString& lastPrinter, QWidget* parent = nullptr);
// Tests install their own chooser; nullptr restores the print dialog.
void setPrinterChooser(PrinterChooser chooser);

// Print with the dialog: chooses the printer, then prints. False when cancelled.
bool printWithDialog(const Document& doc, QString& lastPrinter, QWidget* parent = nullptr);

}  // namespace quillon::report
