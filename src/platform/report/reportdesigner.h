#pragma once

#include <QDialog>
#include <functional>

#include "platform/report/designdocument.h"
#include "platform/report/designerdialogs.h"

class QMenu;
class QMenuBar;
class QScrollArea;
class QSpinBox;
class QTreeWidget;

namespace quillon::report {

class DesignCanvas;
class ReportDesigner;

// What the program around the designer adds; the designer itself knows no database and opens
// no message box of its own.
struct DesignerHooks {
    // Stores the design; false when it was not stored (the hook has said why).
    std::function<bool(const Template&)> save;
    struct MenuItem {
        QString objectName;
        QString text;
        std::function<void(ReportDesigner&)> run;
    };
    QList<MenuItem> menuItems;          // added to the file menu
    QList<EditorButton> editorButtons;  // added to the text editor
    std::function<void(const Template&)> preview;
    MessageHook message;
    std::function<bool(const QString& question)> ask;  // true: yes
    std::function<QString()> pictureFile;              // empty: cancelled
};

// The template designer: a canvas over the page, a palette of the six object types, the list of
// bands and objects, a property panel for the selection, page options, undo and redo.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;

    ReportDesigner(Template tpl, DesignerHooks hooks, QWidget* parent = nullptr);

    DesignDocument& document() { return doc_; }
    DesignCanvas* canvas() const { return canvas_; }
    const DesignerHooks& hooks() const { return hooks_; }

    // Saves through the hook; true when stored.
    bool save();
    // Closes without asking about changes (after the design was stored elsewhere).
    void closeWithoutAsking();
    // Inserts an object of the type into the selected band (a data band is made when there is
    // none); a picture asks for its file first. Returns false when nothing was inserted.
    bool insert(ObjectType type);
    bool loadPicture(ObjectRef ref, const QString& path);
    void editText(ObjectRef ref);
    void pageOptions();
    void setZoomPercent(int percent);

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildMenus(QMenuBar* bar);
    void refreshList();
    void refreshProperties();
    QWidget* objectPanel(ObjectRef ref);
    QWidget* bandPanel(int band);
    void message(const QString& text) const;

    DesignDocument doc_;
    DesignerHooks hooks_;
    DesignCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QTreeWidget* objectList_ = nullptr;
    QScrollArea* properties_ = nullptr;
    QSpinBox* zoom_ = nullptr;
    bool closing_ = false;
    bool listing_ = false;
};

}  // namespace quillon::report
