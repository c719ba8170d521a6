#pragma once

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "platform/report/barcode.h"
#include "platform/report/model.h"

namespace quillon::report {

// The datasets of a print: each holds only its record count; the calling window keeps the data.
// Names compare without regard to case.
class DataSets {
public:
    void setCount(const QString& name, int count) { counts_[name.toLower()] = qMax(0, count); }
    int count(const QString& name) const { return counts_.value(name.toLower(), 0); }
    bool has(const QString& name) const { return counts_.contains(name.toLower()); }

private:
    QHash<QString, int> counts_;
};

// Where the layout stands when it asks for a variable: the current record (from 0) of every
// dataset, and the page number (from 1).
class Records {
public:
    int current(const QString& dataset) const { return at_.value(dataset.toLower(), 0); }
    int page() const { return page_; }

    void set(const QString& dataset, int record) { at_[dataset.toLower()] = record; }
    void setPage(int page) { page_ = page; }

private:
    QHash<QString, int> at_;
    int page_ = 1;
};

// Answers every variable of a template by name (compare without regard to case) for the
// current records. An invalid QVariant means "no answer": the layout stops with a message
// naming the variable. Empty text is a valid answer.
using VariableSource = std::function<QVariant(const QString& name, const Records& at)>;

// What a laid-out page is made of; lengths in millimetres from the page's top left corner.
struct Primitive {
    enum class Kind { Text, Line, Rect, Picture, Code, ErrorMark };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;                          // Text; ErrorMark: why
    const ReportObject* object = nullptr;  // style: font, frame, fill, pen, rotation
    std::shared_ptr<const Symbol> symbol;  // Code
};

struct LaidPage {
    std::vector<Primitive> items;
};

struct Document {
    std::shared_ptr<const Template> source;  // owns the objects the primitives point at
    QSizeF pageSize;
    std::vector<LaidPage> pages;
    QHash<const ReportObject*, QImage> pictures;  // decoded once per picture object
    int pageCount() const { return int(pages.size()); }
};

// Lays a template out into pages. Throws ReportError (nothing laid out) on a page without
// room, an unanswered variable or a bar code whose value cannot be encoded.
Document layoutReport(std::shared_ptr<const Template> tpl, const DataSets& data,
                      const VariableSource& vars);

// Applies a display format ("0.00", "#,##0.00", "yyyy-MM-dd", …) to a value; an empty format
// gives the value's text.
QString formatValue(const QVariant& value, const QString& format);

}  // namespace quillon::report
