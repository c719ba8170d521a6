#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QSplitter;

namespace quillon {

namespace db {
class LayoutFile;
}

// "选择字段": the fields of the group being designed, by category. A double click on a field
// closes the picker with that field as picked().
class TFZiDuan : public QDialog {
    Q_OBJECT
public:
    // layout: the local layout file (null: empty lists, nothing remembered).
    TFZiDuan(db::LayoutFile* layout, const QString& group, QWidget* parent = nullptr);

    const QString& picked() const { return picked_; }

    QListWidget* ListBox1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QSplitter* Left_Panel = nullptr;
    QLabel* FLLJL = nullptr;
    QLabel* FLLJ = nullptr;

    void done(int result) override;

private:
    void FormShow();
    void ListBox1Click();
    void ListBox2Click();
    void ListBox2DblClick();

    db::LayoutFile* layout_;
    QString group_;
    QString picked_;
    int rememberedField_ = -1;
};

// Shows the picker modally; tests install their own run. nullptr: exec().
int runFieldPicker(TFZiDuan& picker);
void setFieldPickerRunner(std::function<int(TFZiDuan&)> runner);

}  // namespace quillon
