#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSplitter;

namespace quillon {

// "核定订单": moves orders between not approved (left) and approved (right); by style first
// or by order, as the system is set.
class TFhddd : public QuillonForm {
    Q_OBJECT
public:
    explicit TFhddd(const WindowContext& context);

    // The lists by the chosen radio button.
    void fillLists();
    void approveClick();
    void revokeClick();

    QRadioButton* RadioButton1 = nullptr;  // recent orders (styles)
    QRadioButton* RadioButton2 = nullptr;  // all
    QLineEdit* Edit1 = nullptr;
    QListWidget* ListBox1 = nullptr;  // styles, not approved
    QLineEdit* Edit2 = nullptr;
    QListWidget* ListBox2 = nullptr;  // orders, not approved
    QLineEdit* Edit3 = nullptr;
    QListWidget* ListBox3 = nullptr;  // styles, approved
    QLineEdit* Edit4 = nullptr;
    QListWidget* ListBox4 = nullptr;  // orders, approved
    QSplitter* Splitter1 = nullptr;
    QSplitter* Splitter2 = nullptr;
    QPushButton* Button1 = nullptr;  // -->
    QPushButton* Button2 = nullptr;  // <--
    QPushButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    bool styleFirst() const;
    QDate workingDate() const;
    void styleClicked(QListWidget* styles, QListWidget* orders, bool approved);
    void orderClicked(bool approved);
    void move(bool approve);
    void search(QLineEdit* box, QListWidget* list);

    WindowContext context_;
};

}  // namespace quillon
