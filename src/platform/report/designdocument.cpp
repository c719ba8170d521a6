/*
 * Carries out the edits of a report design as whole-template replacements. An edit copies tpl_,
 * changes the copy and hands it to apply(), which drops a copy equal to the current template and
 * otherwise pushes a command. The push runs redo() at once, and through it restore() assigns tpl_
 * and emits changed(). Objects are referred to by band and list position, so a reference holds
 * only while those lists keep their shape. Selection and clipboard stay outside the undo history.
 */
#include "platform/report/designdocument.h"

#include <QUndoCommand>
#include <algorithm>

namespace quillon::report {

// Every change keeps the whole template before and after: templates are small, and undo then
// gives back exactly the model that was there.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(DesignDocument* doc, const QString& text, Template before, Template after)
        : QUndoCommand(text), doc_(doc), before_(std::move(before)), after_(std::move(after)) {}
    void undo() override { doc_->restore(before_); }
    void redo() override { doc_->restore(after_); }

private:
    // Not owned. The document owns the undo stack, and the stack owns this command, so the pointer
    // is valid whenever the stack runs it.
    DesignDocument* doc_;
    Template before_;
    Template after_;
};

DesignDocument::DesignDocument(Template tpl, QObject* parent)
    : QObject(parent), tpl_(std::move(tpl)) {}

// The history goes first, since its snapshots belong to the former design and would bring it back.
// An emptied stack counts as clean, so isModified() is false afterwards. The clipboard is kept,
// which lets objects be carried from one template to the next.
void DesignDocument::reset(Template tpl) {
    undo_.clear();
    tpl_ = std::move(tpl);
    selection_.clear();
    selectedBand_ = -1;
    // Both signals wait until all fields are set, so no slot sees the new template with the old
    // selection.
    Q_EMIT changed();
    Q_EMIT selectionChanged();
}

bool DesignDocument::apply(const QString& text, Template after) {
    if (after == tpl_)
        return false;
    // tpl_ still holds the old state here and is copied as the "before" side; when push() returns
    // it already holds the new one.
    undo_.push(new SnapshotCommand(this, text, tpl_, std::move(after)));
    return true;
}

void DesignDocument::restore(const Template& t) {
    tpl_ = t;
    // A selection that points past the lists (after an undone insert) is dropped.
    const int before = selection_.size();
    // With {0, 2} selected, undoing the insert of band 0's third object leaves two, object() gives
    // null and the reference goes. The test is by position alone.
    selection_.removeIf([this](ObjectRef r) { return !object(r); });
    if (selectedBand_ >= tpl_.bands.size())
        selectedBand_ = -1;
    Q_EMIT changed();
    if (selection_.size() != before)
        Q_EMIT selectionChanged();
}

// An index outside the list gets the full printable width, as does a column band on a page with a
// single column.
double DesignDocument::bandWidth(int band) const {
    if (band >= 0 && band < tpl_.bands.size() && tpl_.bands[band].pageColumns &&
        tpl_.page.columnCount() > 1)
        return tpl_.page.effectiveColumnWidth();
    return tpl_.page.printableRect().width();
}

// The pointer leads into tpl_, so use it before the next edit replaces the template.
const ReportObject* DesignDocument::object(ObjectRef ref) const {
    if (ref.band < 0 || ref.band >= tpl_.bands.size())
        return nullptr;
    const auto& objects = tpl_.bands[ref.band].objects;
    return ref.index >= 0 && ref.index < objects.size() ? &objects[ref.index] : nullptr;
}

QString DesignDocument::describe(ObjectType type) {
    switch (type) {
        case ObjectType::Text:
            return QStringLiteral("文本对象");
        case ObjectType::Line:
            return QStringLiteral("线条对象");
        case ObjectType::Rect:
            return QStringLiteral("矩形对象");
        case ObjectType::Picture:
            return QStringLiteral("图片对象");
        case ObjectType::Barcode:
            return QStringLiteral("条形码对象");
        case ObjectType::QrCode:
            return QStringLiteral("2D 条形码对象");
    }
    return {};
}

QString DesignDocument::describe(BandType type) {
    switch (type) {
        case BandType::ReportTitle:
            return QStringLiteral("报表标题");
        case BandType::PageHeader:
            return QStringLiteral("页眉");
        case BandType::ColumnHeader:
            return QStringLiteral("栏头");
        case BandType::GroupHeader:
            return QStringLiteral("分组头");
        case BandType::Data:
            return QStringLiteral("数据");
        case BandType::GroupFooter:
            return QStringLiteral("分组尾");
        case BandType::PageFooter:
            return QStringLiteral("页脚");
        case BandType::ReportSummary:
            return QStringLiteral("报表合计");
    }
    return {};
}

// Keeps the given order, because the first valid reference decides the selected band; with none
// valid that band stays as it was. Duplicates must go: deleteSelection() would otherwise remove
// the same position twice and take a neighbour with it.
void DesignDocument::select(const QList<ObjectRef>& refs) {
    QList<ObjectRef> valid;
    for (ObjectRef r : refs)
        if (object(r) && !valid.contains(r))
            valid << r;
    if (!valid.isEmpty())
        selectedBand_ = valid.first().band;
    selection_ = valid;
    Q_EMIT selectionChanged();
}

void DesignDocument::toggleSelected(ObjectRef ref) {
    QList<ObjectRef> refs = selection_;
    if (!refs.removeOne(ref))
        refs << ref;
    select(refs);
}

void DesignDocument::selectBand(int band) {
    selectedBand_ = band >= 0 && band < tpl_.bands.size() ? band : -1;
    selection_.clear();
    Q_EMIT selectionChanged();
}

// In a band 100 wide, a rectangle at left 90 with width 20 moves to left 80, and one 150 wide
// becomes 100 wide at left 0. Height has no upper limit here, so an object may reach below its
// band.
QRectF DesignDocument::keptInBand(int band, QRectF r) const {
    r = r.normalized();
    const double width = std::max(0.0, bandWidth(band));
    // The width is cut before the move: std::clamp needs an upper bound of at least 0, and width -
    // r.width() is that only after the cut.
    r.setWidth(std::min(r.width(), width));
    r.moveLeft(std::clamp(r.left(), 0.0, width - r.width()));
    r.moveTop(std::max(0.0, r.top()));
    return r;
}

ObjectRef DesignDocument::insertObject(int band, ReportObject o) {
    if (band < 0 || band >= tpl_.bands.size())
        return {};
    // setObject() forces the same frame, so a Rect object gets it on either way into the document.
    if (o.type == ObjectType::Rect)
        o.frame = FrameAll;
    o.rect = keptInBand(band, o.rect);
    Template t = tpl_;
    t.bands[band].objects << o;
    const ObjectRef ref{band, int(t.bands[band].objects.size()) - 1};
    // Must come before select(), which checks references against tpl_ and would drop the new one.
    apply(QStringLiteral("插入") + describe(o.type), std::move(t));
    select({ref});
    return ref;
}

bool DesignDocument::moveSelection(double dx, double dy) {
    Template t = tpl_;
    for (ObjectRef r : selection_) {
        // No range check is needed, as select() and restore() let only existing positions stay in
        // selection_. Objects are fitted one by one, so a group pushed against the edge closes up:
        // lefts of 0 and 10 moved by -5 become 0 and 5.
        QRectF& rect = t.bands[r.band].objects[r.index].rect;
        rect = keptInBand(r.band, rect.translated(dx, dy));
    }
    return apply(QStringLiteral("移动"), std::move(t));
}

bool DesignDocument::setRect(ObjectRef ref, QRectF rect) {
    if (!object(ref))
        return false;
    Template t = tpl_;
    t.bands[ref.band].objects[ref.index].rect = keptInBand(ref.band, rect);
    return apply(QStringLiteral("改变大小"), std::move(t));
}

bool DesignDocument::setObject(ObjectRef ref, const ReportObject& o) {
    if (!object(ref))
        return false;
    Template t = tpl_;
    ReportObject& target = t.bands[ref.band].objects[ref.index];
    target = o;
    target.rect = keptInBand(ref.band, o.rect);
    if (target.type == ObjectType::Rect)
        target.frame = FrameAll;
    return apply(QStringLiteral("修改属性"), std::move(t));
}

bool DesignDocument::deleteSelection() {
    if (selection_.isEmpty())
        return false;
    Template t = tpl_;
    QList<ObjectRef> refs = selection_;
    // From the back, so the indexes still to remove stay valid.
    std::sort(refs.begin(), refs.end());
    for (auto it = refs.rbegin(); it != refs.rend(); ++it)
        t.bands[it->band].objects.removeAt(it->index);
    // Cleared before apply(), because restore() would keep positions that now belong to the
    // objects that moved up. As restore() then finds nothing to drop, the signal has to be sent
    // below.
    selection_.clear();
    apply(QStringLiteral("删除"), std::move(t));
    Q_EMIT selectionChanged();
    return true;
}

void DesignDocument::copySelection() {
    if (selection_.isEmpty())
        return;
    clipboard_.clear();
    QList<ObjectRef> refs = selection_;
    // Sorted by band and index, so a paste keeps the stacking order of the lists and not the order
    // of clicking. The entries are copies, which is why cutSelection() can delete right
    // afterwards.
    std::sort(refs.begin(), refs.end());
    for (ObjectRef r : refs)
        clipboard_ << *object(r);
}

bool DesignDocument::cutSelection() {
    copySelection();
    return deleteSelection();
}

bool DesignDocument::paste(int band) {
    // In a design without bands this gives 0, which the next test refuses.
    if (band < 0)
        band = selectedBand_ >= 0 ? selectedBand_ : 0;
    if (clipboard_.isEmpty() || band >= tpl_.bands.size())
        return false;
    Template t = tpl_;
    QList<ObjectRef> pasted;
    for (ReportObject o : clipboard_) {
        // Offset, so the copy does not hide the original.
        o.rect = keptInBand(band, o.rect.translated(2, 2));
        t.bands[band].objects << o;
        pasted << ObjectRef{band, int(t.bands[band].objects.size()) - 1};
    }
    apply(QStringLiteral("粘贴"), std::move(t));
    select(pasted);
    return true;
}

int DesignDocument::addBand(BandType type) {
    Template t = tpl_;
    Band b;
    b.type = type;
    b.name = describe(type);
    b.height = 10;
    // Kept in print order: after the last band of the same or an earlier type.
    int at = 0;
    // Relies on the enumerators of BandType being numbered in print order. For bands numbered 1,
    // 2, 4 and a new 2, the loop passes 1 and 2, stops at 4 and inserts at position 2.
    while (at < t.bands.size() && int(t.bands[at].type) <= int(type))
        ++at;
    t.bands.insert(at, b);
    apply(QStringLiteral("插入栏"), std::move(t));
    selectBand(at);
    return at;
}

bool DesignDocument::removeBand(int band) {
    if (band < 0 || band >= tpl_.bands.size())
        return false;
    Template t = tpl_;
    t.bands.removeAt(band);
    // Later bands move up by one, so references into them would name the wrong band; they are
    // dropped before apply() sends changed().
    selection_.clear();
    selectedBand_ = -1;
    apply(QStringLiteral("删除栏"), std::move(t));
    Q_EMIT selectionChanged();
    return true;
}

bool DesignDocument::setBand(int band, const Band& b) {
    if (band < 0 || band >= tpl_.bands.size())
        return false;
    Template t = tpl_;
    Band& target = t.bands[band];
    // Taken as a copy before target is overwritten, since b may carry another object list or an
    // old one.
    const QList<ReportObject> objects = target.objects;
    target = b;
    target.objects = objects;
    target.height = std::max(0.0, b.height);
    target.crossWidth = std::max(0.0, b.crossWidth);
    return apply(QStringLiteral("修改栏"), std::move(t));
}

bool DesignDocument::setBandHeight(int band, double height) {
    if (band < 0 || band >= tpl_.bands.size())
        return false;
    Band b = tpl_.bands[band];
    b.height = height;
    return setBand(band, b);
}

std::optional<QString> DesignDocument::pageProblem(const PageSetup& p) {
    // Written as a negated "greater than" so that NaN is refused as well.
    if (!(p.width > 0) || !(p.height > 0))
        return QStringLiteral("纸张的宽度和高度必须大于0");
    if (p.marginLeft < 0 || p.marginTop < 0 || p.marginRight < 0 || p.marginBottom < 0)
        return QStringLiteral("页边距不能小于0");
    const QRectF r = p.printableRect();
    if (r.width() <= 0 || r.height() <= 0)
        return QStringLiteral("页边距超出了纸张的大小");
    if (p.columns < 1 || p.columnWidth < 0 || p.columnGap < 0)
        return QStringLiteral("分栏数须大于0，栏宽和栏距不能小于0");
    // Three columns of 60 with two gaps of 5 need 190, which just fits a printable width of 190.
    // The 0.001 allows for rounding in a divided width.
    if (p.columns * p.effectiveColumnWidth() + (p.columns - 1) * p.columnGap > r.width() + 0.001)
        return QStringLiteral("分栏超出了纸张的可打印宽度");
    const auto inRange = [](int v) { return v >= 0 && v <= 999; };
    if (!inRange(p.values.fixedRows) || !inRange(p.values.dataRowHeight))
        return QStringLiteral("固定行数和数据行高只能是0到999的整数");
    return std::nullopt;
}

bool DesignDocument::setPage(const PageSetup& page) {
    if (pageProblem(page))
        return false;
    Template t = tpl_;
    t.page = page;
    const QSizeF paper = paperSize(page.paper);
    // An A5 page whose width was changed to 150 is stored as Custom. A name for which paperSize()
    // has no size is left alone.
    if (!paper.isEmpty() && paper != QSizeF(page.width, page.height))
        t.page.paper = QStringLiteral("Custom");
    return apply(QStringLiteral("页面设置"), std::move(t));
}

}  // namespace quillon::report
