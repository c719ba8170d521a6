#pragma once

#include <QMap>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace quillon {

namespace kit {
class FormGrid;
}

// The masked pair "删除账套密码" / "确认密码" of the settings windows: the password that removing
// an account set asks for. Left empty, the stored one stays; only its hash is written.
class DeletionPasswordFields {
public:
    explicit DeletionPasswordFields(QWidget* window);  // makes Edit5 and Edit6

    void addRows(kit::FormGrid& form);
    void setVisible(bool visible);
    // Adds the hash under AccountSetDeletePassword when a password was typed; false, after
    // telling the user, when the two differ.
    bool addTo(QMap<QString, QString>& keys) const;

    QLineEdit* Edit5;  // 删除账套密码
    QLineEdit* Edit6;  // 确认密码

private:
    QLabel* caption5_ = nullptr;
    QLabel* caption6_ = nullptr;
};

}  // namespace quillon
