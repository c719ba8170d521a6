#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace quillon {

// "账套配置": makes a new account set, or attaches the file of an existing one, then restarts
// the program so that the login lists it.
class TFxzzt : public QDialog {
    Q_OBJECT
public:
    enum Page { Creation, Attachment };
    explicit TFxzzt(Page page, QWidget* parent = nullptr);

public Q_SLOTS:
    void createAccountSet();  // XZZT
    void chooseFile();        // XZ
    void attachFile();        // FJWJ

private:
    // The remote build: the data server makes the source (requests 81 and 83).
    void createDataSource(const QString& name);
    // The remote build: the chosen backup archive is sent to the server, which attaches it.
    void attachDataSource(const QString& name, const QString& file);

    QStackedWidget* pages_;
    QLineEdit* Edit1;
    QLineEdit* Edit8;
    QLineEdit* tb_m_path;
    QPushButton* XZ;
    QPushButton* XZZT;
    QPushButton* FJWJ;
    QPushButton* TC;
};

}  // namespace quillon
