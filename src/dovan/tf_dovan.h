#pragma once

#include <QDialog>
#include <memory>

#include "shell/connectionedits.h"
#include "shell/deletionpassword.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillon {

struct ConnectionFields;

// "服务器连接": edits and tests the connection settings of Connect.ini in its program folder
// for either edition, without the main program.
class TF_dovan : public QDialog {
    Q_OBJECT
public:
    // Connect.ini and the embedded databases live in the data home; the help file and the
    // server program beside the tool.
    TF_dovan(const QString& programDir, const QString& homeDir, QWidget* parent = nullptr);

    // The server program that "配置服务器" starts, relative to the program folder.
    static QString serverProgram();

public Q_SLOTS:
    bool testConnection();  // 测试(T)
    bool saveSettings();    // 保存(D)
    void showHelp();        // 帮助(H)
    bool startServer();     // 配置服务器
    void loadEdition();     // fills the fields of the chosen edition from Connect.ini

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool remote() const;
    ConnectionFields fields() const;
    bool refused();
    QString iniPath() const;

    QString dir_;
    QString home_;
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLabel* Label2;
    QLabel* Label4;
    QPushButton* BZ;
    QPushButton* PZ;
    QPushButton* CS;
    QPushButton* BC;
    QPushButton* TC;
    std::unique_ptr<ConnectionEdits> edits_;
    std::unique_ptr<DeletionPasswordFields> deletion_;
};

}  // namespace quillon
