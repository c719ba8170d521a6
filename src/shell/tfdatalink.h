#pragma once

#include <QDialog>
#include <QMap>
#include <memory>

#include "shell/connectionedits.h"
#include "shell/connectionsettings.h"
#include "shell/deletionpassword.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillon {

// "数据库连接设定": edits and tests the server settings of Connect.ini. Saving restarts the
// program so that it connects with them; leaving ends the login.
class TFDataLink : public QDialog {
    Q_OBJECT
public:
    explicit TFDataLink(QWidget* parent = nullptr);

    // The keys that saving writes (values as typed); empty when a field is refused. The
    // account-set deletion password is not among them: saving stores its hash.
    QMap<QString, QString> settings() const;
    // Why the program could not connect, shown above the fields (empty: nothing shown).
    void showReason(const QString& reason);

public Q_SLOTS:
    bool testConnection();  // CX
    bool saveSettings();    // BC
    void showHelp();        // BZ

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool remote() const;
    ConnectionFields fields() const;
    bool requireFields();

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLabel* Reason;
    QLabel* Label8;
    QLabel* Label10;
    QPushButton* CX;
    QPushButton* BC;
    QPushButton* TC;
    QPushButton* BZ;
    std::unique_ptr<ConnectionEdits> edits_;
    std::unique_ptr<DeletionPasswordFields> deletion_;
};

}  // namespace quillon
