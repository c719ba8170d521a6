#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUndoStack>
#include <optional>

#include "platform/report/model.h"

namespace quillon::report {

// One object of a design: its band and its place in the band's list.
struct ObjectRef {
    int band = -1;
    int index = -1;
    bool operator==(const ObjectRef&) const = default;
    bool operator<(const ObjectRef& o) const {
        return band != o.band ? band < o.band : index < o.index;
    }
};

// What the designer's widgets edit: a template, the selection and a clipboard. Every change is
// one undoable command on the undo stack; the widgets only call these functions and redraw.
// Positions are millimetres; the document keeps objects inside their band's width and never
// lets a size or a band height go negative.
class DesignDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignDocument(Template tpl = {}, QObject* parent = nullptr);

    const Template& tpl() const { return tpl_; }
    QUndoStack& undoStack() { return undo_; }
    // Changed since opened or last marked saved.
    bool isModified() const { return !undo_.isClean(); }
    void markSaved() { undo_.setClean(); }
    // Replaces the whole design (opening another template); clears the history.
    void reset(Template tpl);

    // The width an object of a band may use: a band that fills page columns has one column.
    double bandWidth(int band) const;
    const ReportObject* object(ObjectRef ref) const;
    // A one-line description for lists: "2D 条形码对象" for a QR code, and so on.
    static QString describe(ObjectType type);
    static QString describe(BandType type);

    // Grid: positions snap to whole millimetres unless told not to.
    static double snap(double mm, bool on) { return on ? qRound(mm) : mm; }

    // Selection (not undoable).
    const QList<ObjectRef>& selection() const { return selection_; }
    void select(const QList<ObjectRef>& refs);
    void toggleSelected(ObjectRef ref);
    int selectedBand() const { return selectedBand_; }
    void selectBand(int band);

    // Objects. Each returns false (nothing changed) when there is nothing to do.
    ObjectRef insertObject(int band, ReportObject o);
    // Moves the selected objects by dx, dy; they stay inside their band's width and below its top.
    bool moveSelection(double dx, double dy);
    // Sets an object's rectangle; a rectangle dragged past its opposite edge is turned round.
    bool setRect(ObjectRef ref, QRectF rect);
    bool setObject(ObjectRef ref, const ReportObject& o);
    bool deleteSelection();
    void copySelection();
    bool cutSelection();
    // Pastes the clipboard into a band (the selected band, else the first); the pasted objects
    // become the selection.
    bool paste(int band = -1);
    bool canPaste() const { return !clipboard_.isEmpty(); }

    // Bands.
    int addBand(BandType type);
    bool removeBand(int band);
    bool setBand(int band, const Band& b);  // objects are kept as they are
    bool setBandHeight(int band, double height);

    // Page. A page that cannot be printed on is refused with the reason; nullopt when fine.
    static std::optional<QString> pageProblem(const PageSetup& page);
    bool setPage(const PageSetup& page);

Q_SIGNALS:
    void changed();
    void selectionChanged();

private:
    friend class SnapshotCommand;
    bool apply(const QString& text, Template after);
    void restore(const Template& t);
    QRectF keptInBand(int band, QRectF r) const;

    Template tpl_;
    QUndoStack undo_;
    QList<ObjectRef> selection_;
    int selectedBand_ = -1;
    QList<ReportObject> clipboard_;
};

}  // namespace quillon::report
