#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "platform/db/layoutfile.h"

class QKeyEvent;
class QMenu;
class QPoint;
class QTableView;

namespace quillon {

class Ui;

// The factor by which design distances grow on this screen: the screen's logical dpi / 96.
double scaleFactor();
// Overrides the factor (tests, a user setting); 0 goes back to the screen's.
void setScaleFactor(double factor);
// A design distance on the current screen.
int ScaleSize(double x);
// The margin correction of the installation: flag digits 2-3 minus 50.
int MarginTweak();

// Remembers a window's size, its grid's column widths and hidden columns, and a few values
// in the window's Bill_Col row of the local layout file. A window restores on show and
// stores on close; column hiding and showing are written at once.
class FormLayout : public QObject {
    Q_OBJECT
public:
    FormLayout(QWidget* window, QString key);

    QString key() const { return key_; }
    void setKey(const QString& key) { key_ = key; }

    // The grid whose column widths are kept in A1 … A<last> (a QTableWidget or a view over
    // a model; the captions come from the model's header).
    void keepGrid(QTableView* grid);
    // Keeps only the first `count` columns (the fixed ones of a grid whose other columns
    // come with each refresh); -1 keeps every column.
    void setKeptColumns(int count) { kept_ = count; }
    // Gives the kept grid a pop-up menu with "隐藏此列" and one item SG__<n> per column
    // that may be hidden. Returns the menu (owned by the grid).
    QMenu* addColumnMenu(const QList<int>& hideableColumns);
    QMenu* columnMenu() const { return menu_; }
    // Opens the column menu for `column` (-1: the grid's current column) at a global position.
    void execColumnMenu(int column, const QPoint& globalPos);
    // The column the open menu acts on (-1: the grid's current column).
    int menuColumn() const { return menuColumn_; }

    // Applies the stored row; nullopt (and the design layout) when there is none.
    std::optional<db::LayoutRow> restore();
    // Writes size and kept columns; `values` adds the window's remembered values.
    void store(const std::function<void(db::LayoutRow&)>& values = {});

    // The column menu's actions, also callable directly.
    void hideColumn(int n);
    void showColumn(int n);

private:
    void setColumnInFile(int n, int value);
    QAction* columnAction(int n) const;

    QWidget* window_;
    QString key_;
    QPointer<QTableView> grid_;
    QMenu* menu_ = nullptr;
    int menuColumn_ = -1;
    int kept_ = -1;
};

// Base of the program's windows: restores the layout when shown and stores it when the
// window closes. Windows with remembered values override the two hooks.
class QuillonForm : public QDialog {
    Q_OBJECT
public:
    explicit QuillonForm(const QString& layoutKey, QWidget* parent = nullptr);
    FormLayout& formLayout() { return formLayout_; }

    void done(int result) override;

    // While `unsaved` holds, Esc asks "数据未保存，是否退出？" before the window closes (an open
    // editor or pick list takes its Esc first). For windows that keep typed input until a save.
    void askBeforeEscape(std::function<bool()> unsaved, Ui& ui);

protected:
    virtual void restoreValues(const db::LayoutRow& row) {}
    virtual void storeValues(db::LayoutRow& row) {}
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FormLayout formLayout_;
    bool stored_ = false;
    std::function<bool()> unsaved_;
    Ui* ui_ = nullptr;
};

}  // namespace quillon
