#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPixmap>

#include "shell/mainhost.h"
#include "shell/windowcontext.h"

class QLabel;
class QMenu;
class QProgressBar;
class QTableWidget;
class QToolButton;

namespace quillon {

class FormLayout;
struct MenuCommand;

// The splash shown while the program starts.
class TFflash : public QWidget {
    Q_OBJECT
public:
    explicit TFflash(QWidget* parent = nullptr);
};

// The main window: menu and toolbar into every working window, the status bar with user,
// working date and progress bar, and the shut-down steps. The only window made at start.
class TFmain : public QMainWindow, public MainHost {
    Q_OBJECT
public:
    explicit TFmain(QWidget* parent = nullptr);
    ~TFmain() override;

    // MainHost
    void applyMenuPermissions() override;
    void setCommandVisible(const QString& objectName, bool visible) override;
    void applyCustomerMenus() override;
    void setMessagePanel(const QString& text) override;
    void setProgress(int value, int max) override;
    void resizeMain(int width, int height) override;
    void refreshBanner() override;
    bool clickCommand(const QString& objectName) override;

    QAction* menuItem(const QString& name) const { return items_.value(name); }
    QMenu* menu(const QString& name) const { return menus_.value(name); }
    QToolButton* toolButton(const QString& name) const { return buttons_.value(name); }
    // Whether the item or button is shown (not whether its menu is open).
    bool isCommandVisible(const QString& name) const;
    // Runs a menu item as its click does; false when it did not run (see clickCommand).
    bool clickItem(const QString& name);
    // Runs a toolbar button as its click does.
    bool clickToolButton(const QString& name);

    QString statusText(int panel) const;
    QProgressBar* progressBar() const { return ProgressBar1; }
    QWidget* scalePanel() const { return ScalePanel; }
    QTableWidget* leiMingGrid() const { return LeiMing_Grid; }
    const QPixmap& background() const { return background_; }

    // Enables exactly the items whose windows are registered.
    void refreshAvailability();
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void afterLogin();
    void fitToScreen();
    bool runItem(const MenuCommand& command);
    bool openWindow(const QString& windowClass, const MenuCommand& command);
    bool openModeless(const MenuCommand& command);
    WindowContext contextFor(const MenuCommand& command);
    void openHelp();
    void runShutdown();
    void runAutoBackup();
    void loadLeiMing();

    QHash<QString, QAction*> items_;  // menu items, submenus and separators
    QHash<QString, QMenu*> menus_;    // top menus and submenus
    QHash<QString, QToolButton*> buttons_;
    QHash<QString, QAction*> buttonActions_;  // toolbar slots (buttons and separators)
    QLabel* panels_[5] = {};
    QLabel* accountSetPanel_ = nullptr;  // the open account set, beside the user
    QWidget* Panel1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QWidget* ScalePanel = nullptr;
    QTableWidget* LeiMing_Grid = nullptr;
    FormLayout* layout_ = nullptr;
    QPixmap background_;
    bool started_ = false;
    bool shutDown_ = false;
};

// The main window while it exists (Fmain), or null.
TFmain* Fmain();

}  // namespace quillon
