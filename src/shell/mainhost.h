#pragma once

#include <QString>

namespace quillon {

// The main window as other parts of the shell see it (the login's last page, the backup,
// long-running windows). The main window installs itself; tests may install a fake.
class MainHost {
public:
    virtual ~MainHost() = default;

    // Hides the menu items and toolbar buttons whose right is '0' in UserPermission.
    virtual void applyMenuPermissions() = 0;
    // Shows or hides one menu item or toolbar button by object name (ToolButton4, B52, B53 …).
    virtual void setCommandVisible(const QString& objectName, bool visible) = 0;
    // Shows the customer menus that CompanyName switches on.
    virtual void applyCustomerMenus() = 0;
    // Status panel 4 (messages).
    virtual void setMessagePanel(const QString& text) = 0;
    // The shared progress bar (ProgressBar1): visible while max > 0.
    virtual void setProgress(int value, int max) = 0;
    virtual void resizeMain(int width, int height) = 0;
    // Reloads the banner picture shown after login.
    virtual void refreshBanner() = 0;
    // Runs a menu item or toolbar button (B05, B59, ToolButton5 …) as its click does, with its
    // right check; a modal window it opens has closed when this returns (a modeless one is
    // still open). False when the name is unknown, the user lacks the right, or the command has
    // no window to open.
    virtual bool clickCommand(const QString& objectName) = 0;
};

MainHost* mainHost();  // nullptr while no main window exists
void setMainHost(MainHost* host);

}  // namespace quillon
