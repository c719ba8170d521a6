#pragma once

#include <QDialog>

#include "shell/loginlogic.h"
#include "shell/loginrunner.h"
#include "shell/schemaupgrade.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace quillon {

// The login wizard "登录向导": server, account set, user and password, working date. Ends with
// OK once the last page is done, with cancel when the login is abandoned or refused.
class TFlogin : public QDialog {
    Q_OBJECT
public:
    explicit TFlogin(QWidget* parent = nullptr);

    // The page shown: 1 server, 2 account set, 3 user, 4 working date.
    int currentPage() const;

public Q_SLOTS:
    void nextPage();          // XYB, Enter, Ctrl+N, double click on the account sets
    void removeAccountSet();  // SCZT
    void openCreation();      // XZZT
    void openAttachment();    // FJWJ

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void firstShow();
    void stepServer();
    void stepAccountSet();
    // Opens the chosen account set; a data source that refuses the password in hand asks for
    // its own. False when the user gave none.
    bool switchToChosen(const QString& name);
    void removeDataSource(const QString& name);  // SCZT of the remote build
    void stepUser();
    void stepDate();
    void listAccountSets();
    void loadBanner(const QString& file);
    void showPage(int page);
    void offerAdminPassword();
    void refreshLoginBanner(const QDate& working);
    QString selectedAccountSet() const;
    std::optional<int> remembered(int column) const;
    SchemaUpgradeOutcome upgradeSchema();

    bool shown_ = false;
    LoginAttempts attempts_;
    LoginUser user_;

    QLabel* Image1;
    QStackedWidget* pclogin;
    QLabel* Tab1_FWQM;
    QTableWidget* StringGrid1;
    QPushButton* XZZT;
    QPushButton* FJWJ;
    QPushButton* SCZT;
    QLabel* Tab3_ZT;  // the chosen account set, so the clerk sees where they log in
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QDateEdit* LoginDATE;
    QProgressBar* ProgressBar1;
    QPushButton* XYB;
    QPushButton* TC;
};

// Runs the wizard for the main window.
class WizardLoginRunner final : public LoginRunner {
public:
    bool runLogin() override;
};

// Installs the wizard as the main window's login.
void installLoginWizard();

}  // namespace quillon
