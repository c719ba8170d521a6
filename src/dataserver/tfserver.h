#pragma once

#include <QDialog>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace quillon::dataserver {

class DataServer;

// "软件服务器": the server's port and certificate fingerprint (to compare with what the desktops
// show), its sources with their sessions, and the buttons that add a source, change a source's
// password and remove one.
class TFserver : public QWidget {
    Q_OBJECT
public:
    explicit TFserver(DataServer& server, QWidget* parent = nullptr);

    void refresh();
    void addSource();
    void changePassword();
    void removeSource();

private:
    QString chosenSource() const;

    DataServer& server_;
    QLabel* info_;
    QTableWidget* grid_;
};

// "新增数据源": name, the source's password twice, the Admin password twice.
class TFxzsjy : public QDialog {
    Q_OBJECT
public:
    explicit TFxzsjy(QWidget* parent = nullptr);
    QString name() const;
    QString password() const;
    QString adminPassword() const;

private:
    void accept() override;
    QLineEdit *name_, *password_, *password2_, *admin_, *admin2_;
};

}  // namespace quillon::dataserver
