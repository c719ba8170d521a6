/*
 * Turns a twice-typed password into one hashed settings key. Differing entries stop the caller
 * with false, matching ones add the hash, and two blank ones succeed with the keys untouched.
 */
#include "shell/deletionpassword.h"

#include <QLabel>
#include <QLineEdit>

#include "shell/formkit.h"
#include "shell/password.h"

namespace quillon {

DeletionPasswordFields::DeletionPasswordFields(QWidget* window) {
    Edit5 = kit::edit(window, "Edit5", 24);
    Edit6 = kit::edit(window, "Edit6", 24);
    for (QLineEdit* e : {Edit5, Edit6})
        e->setEchoMode(QLineEdit::Password);
    Edit5->setPlaceholderText(QStringLiteral("不填则保持原来的密码"));
    caption5_ = new QLabel(QStringLiteral("删除账套密码"), window);
    caption6_ = new QLabel(QStringLiteral("确认密码"), window);
}

void DeletionPasswordFields::addRows(kit::FormGrid& form) {
    form.row(caption5_, {Edit5}).row(caption6_, {Edit6});
}

void DeletionPasswordFields::setVisible(bool visible) {
    // The casts give the braced list one element type; labels and edits mixed would not compile in
    // this loop.
    for (QWidget* w : {static_cast<QWidget*>(caption5_), static_cast<QWidget*>(caption6_),
                       static_cast<QWidget*>(Edit5), static_cast<QWidget*>(Edit6)})
        w->setVisible(visible);
}

bool DeletionPasswordFields::addTo(QMap<QString, QString>& keys) const {
    const QString first = Edit5->text().trimmed();
    // Spaces at the ends are ignored, here and in the hash: " ab" matches "ab ", and spaces alone
    // count as blank.
    if (first != Edit6->text().trimmed()) {
        kit::prompt(QStringLiteral("两次密码不一致"));
        kit::focusAll(Edit5);
        return false;
    }
    if (!first.isEmpty())
        keys.insert(QStringLiteral("AccountSetDeletePassword"), HashPassword(first));
    return true;
}

}  // namespace quillon
