#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <list>
#include <memory>

#include "platform/xlsx/workbookerror.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace quillon::xlsx {

// How a cell looks. The default is the workbook's own font, left as Excel aligns it.
struct CellStyle {
    QString fontName;     // empty: the workbook's default font
    double fontSize = 0;  // 0: the default size
    bool bold = false;
    bool centred = false;
};

class WorkbookWriter;

// One sheet of a workbook being written. Rows and columns count from 0; a range may also be
// given as Excel writes it ("A1:Q1"). Every call throws WorkbookError when the cell is outside
// the sheet or the value cannot be stored.
class Sheet {
public:
    QString name() const { return name_; }

    // A text cell, formatted as text ("@") so that Excel keeps leading zeros and long digits.
    void text(int row, int column, const QString& value, const CellStyle& style = {});
    void number(int row, int column, double value, const CellStyle& style = {});
    // Width in Excel's character units for the columns first..last; they are formatted as text.
    void columnWidth(int first, int last, double width);
    void columnWidth(int column, double width) { columnWidth(column, column, width); }
    // Merges the range and writes `value` into it as text.
    void merge(int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& value,
               const CellStyle& style = {});
    void merge(const QString& range, const QString& value, const CellStyle& style = {});
    // A picture (PNG, JPEG, BMP or GIF; other kinds Qt reads are stored as PNG) with its top left
    // corner in the cell, scaled to width × height pixels; 0 keeps the picture's own size.
    void picture(int row, int column, const QByteArray& bytes, int width = 0, int height = 0);
    void pictureFile(int row, int column, const QString& path, int width = 0, int height = 0);

private:
    friend class WorkbookWriter;
    Sheet(WorkbookWriter& book, lxw_worksheet* ws, const QString& name)
        : book_(book), ws_(ws), name_(name) {}

    WorkbookWriter& book_;
    lxw_worksheet* ws_;
    QString name_;
};

// Writes an .xlsx workbook. Everything goes to a temporary file beside the target, which
// finish() renames to the target: a failed or abandoned workbook leaves no half-written file
// under the target's name, and a file already there stays as it was.
class WorkbookWriter {
public:
    // Throws WorkbookError when the temporary file cannot be created beside `path`.
    explicit WorkbookWriter(const QString& path);
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // A new sheet. The name is made safe for Excel (no []:*?/\, at most 31 characters, not
    // empty) and unique in the workbook; Sheet::name() tells the name it got.
    Sheet& addSheet(const QString& name = {});
    // The workbook's title property (what a report names its export by).
    void setTitle(const QString& title) { title_ = title.toUtf8(); }
    // Writes the file and puts it in place of the target. Throws WorkbookError.
    void finish();

    QString path() const { return path_; }

    // The name Excel would accept for `wanted`, not yet among `taken` (compared ignoring case).
    static QString safeSheetName(const QString& wanted, const QStringList& taken);

private:
    friend class Sheet;
    lxw_format* format(bool asText, const CellStyle& style);
    [[noreturn]] void fail(int error, const QString& what) const;

    QString path_;
    QString tempPath_;
    QByteArray title_;
    lxw_workbook* wb_ = nullptr;
    std::list<Sheet> sheets_;
    QStringList sheetNames_;
    QHash<QString, lxw_format*> formats_;
    lxw_format* plainText_ = nullptr;
    lxw_format* plainNumber_ = nullptr;
    bool finished_ = false;
};

}  // namespace quillon::xlsx
