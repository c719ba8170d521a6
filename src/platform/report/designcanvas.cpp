/*
 * Draws a report template as bands on a sheet of paper and turns mouse and keyboard input into
 * changes of the document it shows. Objects are stored in millimetres relative to their band;
 * scale() and bandArea() turn these into widget pixels, and painting and hit tests share that
 * mapping. A press decides what is dragged, moves update a preview held in the canvas, and the
 * release hands the result to the document. The document's signals then bring the canvas back in
 * line with it. The selection also lives in the document, not here.
 */
#include "platform/report/designcanvas.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace quillon::report {

namespace {
// Pixels per millimetre at zoom 1, taking a screen of 96 dots per inch: about 3.78.
constexpr double kScreenDotsPerMm = 96.0 / 25.4;
constexpr double kHandle = 6;  // pixels

// Handles 0-7 clockwise from the top left corner; which edges each one moves.
struct HandleEdges {
    bool left, top, right, bottom;
};
// The order must match the points listed in handles(): handleAt() returns an index into that list
// and mouseMoveEvent() uses it as an index here. Index 4, the bottom right corner, moves the right
// and bottom edges.
constexpr HandleEdges kEdges[8] = {{true, true, false, false}, {false, true, false, false},
                                   {false, true, true, false}, {false, false, true, false},
                                   {false, false, true, true}, {false, false, false, true},
                                   {true, false, false, true}, {true, false, false, false}};
}  // namespace

// The canvas keeps a plain pointer to the document and reads it on each paint, so the document has
// to outlive its use here. Strong focus lets a click or Tab direct the arrow and Delete keys here.
DesignCanvas::DesignCanvas(DesignDocument* doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    setObjectName(QStringLiteral("Canvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would come only while a button is down, and the cursor could
    // not change over handles and band edges.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
    // A change may alter the page or a band's height and with it the widget's size; a new
    // selection needs just a repaint.
    connect(doc_, &DesignDocument::changed, this, [this] {
        updateSize();
        update();
    });
    connect(doc_, &DesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    updateSize();
}

double DesignCanvas::scale() const {
    return kScreenDotsPerMm * zoom_;
}

// The repaint is asked for separately because the clamped zoom may leave the size as it was.
void DesignCanvas::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    updateSize();
    update();
}

// Each band takes its label strip, of fixed pixel height, plus its scaled height, so the stacked
// bands can be taller than the page; the larger of the two wins. A page 210 mm wide at zoom 1
// gives 793.7, cut to 793 pixels, plus the padding on both sides.
QSize DesignCanvas::sizeHint() const {
    const Template& t = doc_->tpl();
    const QSizeF page = t.page.size();
    double bands = t.page.marginTop * scale();
    for (const Band& b : t.bands)
        bands += kLabel + b.height * scale();
    const double h = std::max(page.height() * scale(), bands + t.page.marginBottom * scale());
    return QSize(int(page.width() * scale()) + 2 * kPad, int(h) + 2 * kPad);
}

// The minimum size is set as well, so that a surrounding layout or scroll area cannot squeeze the
// canvas below its content.
void DesignCanvas::updateSize() {
    resize(sizeHint());
    setMinimumSize(sizeHint());
}

// The band's body in widget pixels, without its label strip. It adds up the strips and heights of
// the bands before it, so a changed height shifts those that follow. An index past the last band
// gives a rectangle of height 0 below them.
QRectF DesignCanvas::bandArea(int band) const {
    const Template& t = doc_->tpl();
    double y = kPad + t.page.marginTop * scale();
    for (int i = 0; i < band && i < t.bands.size(); ++i)
        y += kLabel + t.bands[i].height * scale();
    y += kLabel;
    const double h = band < t.bands.size() ? t.bands[band].height * scale() : 0;
    return QRectF(kPad + t.page.marginLeft * scale(), y, doc_->bandWidth(band) * scale(), h);
}

QPointF DesignCanvas::toWidget(int band, QPointF mm) const {
    return bandArea(band).topLeft() + mm * scale();
}

// Takes the millimetre rectangle from the caller rather than from the document, so the same
// mapping serves stored rectangles in hit tests and previewed ones in painting.
QRectF DesignCanvas::objectRect(ObjectRef ref, const QRectF& mm) const {
    const QPointF o = bandArea(ref.band).topLeft();
    return QRectF(o + mm.topLeft() * scale(), mm.size() * scale());
}

// The rectangle to paint, in millimetres: the stored one, unless a drag is moving the selection or
// resizing this object. The document stays unchanged until the button is released. An edge pulled
// past the opposite one gives a negative size, hence normalized(). A reference to no object yields
// an empty rectangle.
QRectF DesignCanvas::draggedRect(ObjectRef ref) const {
    const ReportObject* o = doc_->object(ref);
    if (!o)
        return {};
    if (drag_ == Drag::Move && doc_->selection().contains(ref))
        return o->rect.translated(deltaMm_);
    if (drag_ == Drag::Resize && ref == resized_)
        return resizedMm_.normalized();
    return o->rect;
}

// Squares of fixed pixel size centred on the corners and edge midpoints, so they stay as easy to
// grab at any zoom.
QList<QRectF> DesignCanvas::handles(const QRectF& r) const {
    const double h = kHandle;
    const QList<QPointF> points = {r.topLeft(),     QPointF(r.center().x(), r.top()),
                                   r.topRight(),    QPointF(r.right(), r.center().y()),
                                   r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                                   r.bottomLeft(),  QPointF(r.left(), r.center().y())};
    QList<QRectF> out;
    for (const QPointF& p : points)
        out << QRectF(p.x() - h / 2, p.y() - h / 2, h, h);
    return out;
}

// Draws in widget pixels and leaves pen, brush and font changed, so the caller saves and restores
// the painter around it. The fill goes first, under everything else; lines and rectangles return
// early and so get no frame.
void DesignCanvas::paintObject(QPainter& p, const ReportObject& o, const QRectF& r) const {
    const double s = scale();
    // At least one pixel wide, so thin lines stay visible at a low zoom.
    QPen pen(o.color, std::max(1.0, o.lineWidth * s));
    if (o.fill.isValid())
        p.fillRect(r, o.fill);
    switch (o.type) {
        case ObjectType::Line:
            p.setPen(pen);
            p.drawLine(r.topLeft(), r.bottomRight());
            return;
        case ObjectType::Rect:
            p.setPen(pen);
            p.drawRect(r);
            return;
        case ObjectType::Picture: {
            const QImage img = QImage::fromData(o.picture);
            if (!img.isNull())
                p.drawImage(r, img);
            else
                p.drawText(r, Qt::AlignCenter, DesignDocument::describe(o.type));
            break;
        }
        case ObjectType::Barcode: {
            // Bars to show the place; the code itself depends on the printed value.
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            const double barsBottom = o.showText ? r.bottom() - r.height() * 0.25 : r.bottom();
            // The step varies between 3 and 7 pixels with x, which makes the gaps uneven like
            // those of a real code.
            for (double x = r.left() + 2; x < r.right() - 2; x += 3 + std::fmod(x, 4.0))
                p.drawRect(QRectF(x, r.top(), 1.5, barsBottom - r.top()));
            p.setBrush(Qt::NoBrush);
            p.setPen(Qt::black);
            if (o.showText)
                p.drawText(QRectF(r.left(), barsBottom, r.width(), r.bottom() - barsBottom),
                           Qt::AlignCenter, o.text);
            break;
        }
        case ObjectType::QrCode: {
            p.setPen(QPen(Qt::black, 1));
            const double side = std::min(r.width(), r.height());
            const QRectF sq(r.topLeft(), QSizeF(side, side));
            // The side is split into sevenths and each marker covers two of them; a side of 70
            // pixels gives three corner squares of 20.
            const double m = side / 7;
            for (const QPointF c : {sq.topLeft(), QPointF(sq.right() - 2 * m, sq.top()),
                                    QPointF(sq.left(), sq.bottom() - 2 * m)})
                p.fillRect(QRectF(c, QSizeF(2 * m, 2 * m)), Qt::black);
            p.drawRect(sq);
            p.drawText(sq, Qt::AlignCenter, QStringLiteral("QR"));
            break;
        }
        case ObjectType::Text: {
            QFont f(o.fontFamily);
            // Points become millimetres (25.4 / 72 each) and then pixels, so text scales with the
            // zoom. 10 points at zoom 1 are 3.53 mm or 13.3 pixels, cut to 13. The lower bound is
            // there because Qt refuses a pixel size of 0.
            f.setPixelSize(std::max(1, int(o.fontSize * 25.4 / 72 * s)));
            f.setBold(o.bold);
            f.setItalic(o.italic);
            f.setUnderline(o.underline);
            p.setFont(f);
            p.setPen(o.color);
            int flags = int(o.alignment);
            if (o.wrap)
                flags |= Qt::TextWordWrap;
            p.drawText(r, flags, o.text);
            break;
        }
    }
    // The frame is a set of bits, one for each side, so any combination of sides can be drawn.
    if (o.frame) {
        p.setPen(pen);
        if (o.frame & FrameLeft)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (o.frame & FrameTop)
            p.drawLine(r.topLeft(), r.topRight());
        if (o.frame & FrameRight)
            p.drawLine(r.topRight(), r.bottomRight());
        if (o.frame & FrameBottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

void DesignCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Template& t = doc_->tpl();
    const double s = scale();
    const QSizeF page = t.page.size();
    // The paper grows beyond the page's height when the bands need more room, following the widget
    // height that sizeHint() worked out.
    const QRectF paper(kPad, kPad, page.width() * s,
                       std::max(page.height() * s, height() - 2.0 * kPad));
    p.fillRect(paper, Qt::white);
    // Margins and page columns.
    const QRectF inner(kPad + t.page.marginLeft * s, kPad + t.page.marginTop * s,
                       t.page.printableRect().width() * s,
                       paper.height() - (t.page.marginTop + t.page.marginBottom) * s);
    p.setPen(QPen(QColor(150, 150, 220), 1, Qt::DashLine));
    p.drawRect(inner);
    if (t.page.columnCount() > 1) {
        const double w = t.page.effectiveColumnWidth();
        p.setPen(QPen(QColor(230, 120, 60), 1, Qt::DashDotLine));
        for (int c = 0; c < t.page.columnCount(); ++c) {
            // Each column starts one width and one gap after the previous one: with columns of 60
            // mm and gaps of 5 mm, the third runs from 130 to 190 mm.
            const double x0 = inner.left() + c * (w + t.page.columnGap) * s;
            p.drawLine(QPointF(x0, inner.top()), QPointF(x0, inner.bottom()));
            p.drawLine(QPointF(x0 + w * s, inner.top()), QPointF(x0 + w * s, inner.bottom()));
        }
    }
    // 1 mm grid dots at zoom where they can be told apart; every 5 mm otherwise.
    const int step = s >= 6 ? 1 : 5;
    p.setPen(QColor(215, 215, 215));
    for (int i = 0; i < t.bands.size(); ++i) {
        const QRectF a = bandArea(i);
        // Dots are counted from the band's own corner, the origin of its objects' coordinates, not
        // from the page's.
        for (double x = 0; x <= doc_->bandWidth(i); x += step)
            for (double y = 0; y <= t.bands[i].height; y += step)
                p.drawPoint(QPointF(a.left() + x * s, a.top() + y * s));
    }
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band& b = t.bands[i];
        const QRectF a = bandArea(i);
        const QRectF label(inner.left(), a.top() - kLabel, inner.width(), kLabel);
        // The band is highlighted only while no object is selected.
        const bool current = doc_->selectedBand() == i && doc_->selection().isEmpty();
        p.fillRect(label, current ? QColor(255, 214, 140) : QColor(225, 232, 245));
        p.setPen(Qt::black);
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        QString text = DesignDocument::describe(b.type) + QStringLiteral(": ") + b.name;
        if (!b.dataset.isEmpty())
            text += QStringLiteral(" [") + b.dataset + QLatin1Char(']');
        p.drawText(label.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        p.setPen(QPen(QColor(120, 140, 190), 1, Qt::DotLine));
        p.drawLine(QPointF(inner.left(), a.bottom()), QPointF(inner.right(), a.bottom()));
        // During the drag the band keeps its stored height; the red line shows where its bottom
        // would come to lie.
        if (drag_ == Drag::BandHeight && band_ == i) {
            p.setPen(QPen(Qt::red, 1, Qt::DashLine));
            const double y = a.top() + bandHeight_ * s;
            p.drawLine(QPointF(inner.left(), y), QPointF(inner.right(), y));
        }
        for (int k = 0; k < b.objects.size(); ++k) {
            const ObjectRef ref{i, k};
            const QRectF r = objectRect(ref, draggedRect(ref));
            p.save();
            paintObject(p, b.objects[k], r);
            p.restore();
        }
    }
    // A second pass after all bands, so that outlines and handles are not hidden by objects
    // painted later.
    for (ObjectRef ref : doc_->selection()) {
        const QRectF r = objectRect(ref, draggedRect(ref));
        p.setPen(QPen(QColor(0, 90, 220), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setPen(Qt::black);
        p.setBrush(QColor(0, 90, 220));
        for (const QRectF& h : handles(r))
            p.drawRect(h);
        p.setBrush(Qt::NoBrush);
    }
}

// Searches backwards through the paint order, so that of overlapping objects the topmost one is
// found.
std::optional<ObjectRef> DesignCanvas::objectAt(QPointF p) const {
    const Template& t = doc_->tpl();
    for (int i = int(t.bands.size()) - 1; i >= 0; --i)
        for (int k = int(t.bands[i].objects.size()) - 1; k >= 0; --k) {
            // Lines have no area: grow the hit zone a little.
            const QRectF r = objectRect({i, k}, t.bands[i].objects[k].rect).adjusted(-3, -3, 3, 3);
            if (r.contains(p))
                return ObjectRef{i, k};
        }
    return std::nullopt;
}

// Looks at the height alone, so a point beside the band counts too. The label strip belongs to its
// band; above the first band or below the last the result is -1.
int DesignCanvas::bandAt(QPointF p) const {
    for (int i = 0; i < doc_->tpl().bands.size(); ++i) {
        const QRectF a = bandArea(i).adjusted(0, -kLabel, 0, 0);
        if (p.y() >= a.top() && p.y() <= a.bottom())
            return i;
    }
    return -1;
}

// The bottom edge can be caught within 3 pixels above or below it, from just left of the band's
// body rightwards.
int DesignCanvas::bandEdgeAt(QPointF p) const {
    for (int i = 0; i < doc_->tpl().bands.size(); ++i) {
        const QRectF a = bandArea(i);
        if (std::abs(p.y() - a.bottom()) <= 3 && p.x() >= a.left() - 2)
            return i;
    }
    return -1;
}

// Tests the selected objects' stored rectangles, with one pixel of tolerance around each handle.
// *ref is written only on a hit; -1 means none. Each selected reference must name an existing
// object, since the pointer is used unchecked.
int DesignCanvas::handleAt(QPointF p, ObjectRef* ref) const {
    for (ObjectRef r : doc_->selection()) {
        const QList<QRectF> hs = handles(objectRect(r, doc_->object(r)->rect));
        for (int h = 0; h < hs.size(); ++h)
            if (hs[h].adjusted(-1, -1, 1, 1).contains(p)) {
                *ref = r;
                return h;
            }
    }
    return -1;
}

// The order of the tests sets what wins: handles lie over objects, and objects may cover a band's
// edge. What is left is empty ground, where a press selects the band and starts a rubber band.
void DesignCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus();
    if (e->button() != Qt::LeftButton)
        return;
    const QPointF pos = e->position();
    pressAt_ = pos;
    deltaMm_ = {};
    // Holding Alt turns snapping off; it is read again on each move, so it can be pressed or let
    // go during the drag.
    snapOn_ = !(e->modifiers() & Qt::AltModifier);
    ObjectRef ref;
    if (int h = handleAt(pos, &ref); h >= 0) {
        drag_ = Drag::Resize;
        handle_ = h;
        resized_ = ref;
        // Starts from the stored rectangle, so a release without any movement hands back the same
        // values.
        resizedMm_ = doc_->object(ref)->rect;
        return;
    }
    if (const auto hit = objectAt(pos)) {
        if (e->modifiers() & Qt::ShiftModifier) {
            doc_->toggleSelected(*hit);
            drag_ = Drag::None;
            return;
        }
        // A press on an object already selected keeps the selection, so that a whole group can be
        // dragged by any of its members.
        if (!doc_->selection().contains(*hit))
            doc_->select({*hit});
        drag_ = Drag::Move;
        return;
    }
    if (int b = bandEdgeAt(pos); b >= 0) {
        drag_ = Drag::BandHeight;
        band_ = b;
        bandHeight_ = doc_->tpl().bands[b].height;
        return;
    }
    doc_->selectBand(bandAt(pos));
    drag_ = Drag::Rubber;
    // Made on first use and then reused; as a child of the canvas it is deleted with it.
    if (!rubber_)
        rubber_ = new QRubberBand(QRubberBand::Rectangle, this);
    rubber_->setGeometry(QRect(pos.toPoint(), QSize()));
    rubber_->show();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    snapOn_ = !(e->modifiers() & Qt::AltModifier);
    const double s = scale();
    // The distance in millimetres is taken from the press point, not from the last event, so the
    // rounding of snapping does not add up over many moves.
    const QPointF raw = (pos - pressAt_) / s;
    switch (drag_) {
        case Drag::None: {
            ObjectRef ref;
            if (handleAt(pos, &ref) >= 0)
                setCursor(Qt::SizeAllCursor);
            else if (bandEdgeAt(pos) >= 0)
                setCursor(Qt::SizeVerCursor);
            else
                unsetCursor();
            return;
        }
        case Drag::Move: {
            // The first selected object lands on the grid; the others keep their distance.
            const QRectF first = doc_->object(doc_->selection().first())->rect;
            // The position is snapped, not the distance. If the object is at 10.4, is pulled by
            // 2.1 to 12.5 and snap() returns 12, the offset becomes 1.6, and the whole selection
            // moves by that.
            deltaMm_ = QPointF(DesignDocument::snap(first.left() + raw.x(), snapOn_) - first.left(),
                               DesignDocument::snap(first.top() + raw.y(), snapOn_) - first.top());
            break;
        }
        case Drag::Resize: {
            // Each move starts again from the stored rectangle and shifts the edges of the grabbed
            // handle; the opposite edges stay where they are.
            QRectF r = doc_->object(resized_)->rect;
            const HandleEdges ed = kEdges[handle_];
            if (ed.left)
                r.setLeft(DesignDocument::snap(r.left() + raw.x(), snapOn_));
            if (ed.right)
                r.setRight(DesignDocument::snap(r.right() + raw.x(), snapOn_));
            if (ed.top)
                r.setTop(DesignDocument::snap(r.top() + raw.y(), snapOn_));
            if (ed.bottom)
                r.setBottom(DesignDocument::snap(r.bottom() + raw.y(), snapOn_));
            resizedMm_ = r;
            break;
        }
        case Drag::BandHeight:
            // The bound at 0 keeps a band from getting a negative height when its edge is pulled
            // above its top.
            bandHeight_ = std::max(
                0.0, DesignDocument::snap(doc_->tpl().bands[band_].height + raw.y(), snapOn_));
            break;
        case Drag::Rubber:
            rubber_->setGeometry(QRectF(pressAt_, pos).normalized().toRect());
            break;
    }
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    // The drag is ended before the document changes: draggedRect() would otherwise add the offset
    // to rectangles that have already been moved.
    const Drag drag = std::exchange(drag_, Drag::None);
    switch (drag) {
        case Drag::Move:
            // A plain click on an object leaves no offset and so does not touch the document.
            if (!deltaMm_.isNull())
                doc_->moveSelection(deltaMm_.x(), deltaMm_.y());
            break;
        case Drag::Resize:
            doc_->setRect(resized_, resizedMm_);
            break;
        case Drag::BandHeight:
            doc_->setBandHeight(band_, bandHeight_);
            break;
        case Drag::Rubber: {
            const QRectF area = QRectF(pressAt_, e->position()).normalized();
            rubber_->hide();
            // Less than 3 pixels both ways counts as a click, and the band selected at the press
            // stays selected. A long, thin area still passes.
            if (area.width() < 3 && area.height() < 3)
                break;
            QList<ObjectRef> hit;
            const Template& t = doc_->tpl();
            // An object needs to overlap the area, not lie wholly inside it.
            for (int i = 0; i < t.bands.size(); ++i)
                for (int k = 0; k < t.bands[i].objects.size(); ++k)
                    if (area.intersects(objectRect({i, k}, t.bands[i].objects[k].rect)))
                        hit << ObjectRef{i, k};
            doc_->select(hit);
            break;
        }
        case Drag::None:
            break;
    }
    deltaMm_ = {};
    update();
}

// Asks for the text editor through editText, for the types whose text the canvas shows. No drag
// starts here, so the release that follows finds Drag::None and changes nothing.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    if (const auto hit = objectAt(e->position()))
        if (doc_->object(*hit)->type == ObjectType::Text ||
            doc_->object(*hit)->type == ObjectType::Barcode ||
            doc_->object(*hit)->type == ObjectType::QrCode)
            Q_EMIT editText(*hit);
}

void DesignCanvas::keyPressEvent(QKeyEvent* e) {
    // Arrows move by a millimetre; with Alt by a tenth.
    const double step = (e->modifiers() & Qt::AltModifier) ? 0.1 : 1.0;
    switch (e->key()) {
        case Qt::Key_Left:
            doc_->moveSelection(-step, 0);
            return;
        case Qt::Key_Right:
            doc_->moveSelection(step, 0);
            return;
        case Qt::Key_Up:
            doc_->moveSelection(0, -step);
            return;
        case Qt::Key_Down:
            doc_->moveSelection(0, step);
            return;
        case Qt::Key_Delete:
            doc_->deleteSelection();
            return;
        default:
            // Other keys go to the base class, which leaves them unaccepted so that a parent
            // widget can handle them.
            QWidget::keyPressEvent(e);
    }
}

}  // namespace quillon::report
