#pragma once

#include <QPointer>
#include <QRubberBand>
#include <QWidget>
#include <optional>

#include "platform/report/designdocument.h"

namespace quillon::report {

// The page of a design on screen: margins, page columns, bands as labelled strips and their
// objects, drawn in millimetres at the zoom. Mouse and keys edit the document: click, Shift+click
// and rubber band select; drag moves, the eight handles resize, a band's bottom edge sets its
// height; positions snap to the 1 mm grid unless Alt is held.
class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 4.0;
    static constexpr int kPad = 20;    // pixels around the page
    static constexpr int kLabel = 16;  // pixels of a band's label strip

    explicit DesignCanvas(DesignDocument* doc, QWidget* parent = nullptr);

    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    // Pixels per millimetre at the current zoom (a 96 dpi screen at 100 %).
    double scale() const;
    // Where a point of a band (mm from its top left corner) is on the widget.
    QPointF toWidget(int band, QPointF mm) const;
    // The band's area on the widget (without its label strip).
    QRectF bandArea(int band) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void editText(ObjectRef ref);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    enum class Drag { None, Move, Resize, BandHeight, Rubber };
    QRectF objectRect(ObjectRef ref, const QRectF& mm) const;
    std::optional<ObjectRef> objectAt(QPointF p) const;
    int bandAt(QPointF p) const;
    int bandEdgeAt(QPointF p) const;
    int handleAt(QPointF p, ObjectRef* ref) const;
    QList<QRectF> handles(const QRectF& r) const;
    QRectF draggedRect(ObjectRef ref) const;
    void paintObject(QPainter& p, const ReportObject& o, const QRectF& r) const;
    void updateSize();

    DesignDocument* doc_;
    double zoom_ = 1.0;
    Drag drag_ = Drag::None;
    QPointF pressAt_;
    QPointF deltaMm_;  // move: snapped offset of the dragged objects
    bool snapOn_ = true;
    ObjectRef resized_;
    int handle_ = -1;
    QRectF resizedMm_;
    int band_ = -1;
    double bandHeight_ = 0;
    QPointer<QRubberBand> rubber_;
};

}  // namespace quillon::report
