#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "masterdata/stylegrid.h"
#include "masterdata/stylestore.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QTableWidget;

namespace quillon {

class StylePictures;
class TXPButton;

// "新增款号" / "修改款号" / "浏览款号" (mode XZKH, XGKH, LLKH): a style's header, picture and
// process grid, with the style list in the two latter modes. The grid's rows live in a
// StyleGrid, which keeps real rates also where the screen shows masks; StyleStore saves.
class TFxzkh : public QuillonForm {
    Q_OBJECT
public:
    explicit TFxzkh(const WindowContext& context);
    ~TFxzkh() override;

    const QString& mode() const { return mode_; }
    // The style selected in the list (XGKH, LLKH); empty when none.
    QString selectedStyle() const;
    // Loads a style into the form.
    void loadStyle(const QString& name);
    // Reads the list again under the chosen filter and loads the newest style in it.
    void fillList();
    StyleGrid& grid() { return grid_; }
    int currentRow() const;
    // Shows the grid again from the rows and recomputes the total line.
    void refreshGrid();

    void CRGXClick();
    void SCGXClick();
    void XEGXClick();
    void TJTPClick();
    void SCTPClick();
    void BCClick();
    // A picture file for the save (the file dialog's choice); shows it.
    void pickPicture(const QString& path);

    QLabel* BT = nullptr;
    QComboBox* ComboBox1 = nullptr;  // list filter
    QLineEdit* Edit1 = nullptr;      // search
    QListWidget* ListBox1 = nullptr;
    QLineEdit* KH = nullptr;
    QLineEdit* GXS = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // 核定工价
    QCheckBox* CheckBox2 = nullptr;  // 停用款号
    QLineEdit* CCDJ = nullptr;
    QLineEdit* JJDW = nullptr;
    QLineEdit* SCSL = nullptr;
    QLineEdit* KHRQ = nullptr;
    QLineEdit* XGRQ = nullptr;
    QLineEdit* KS = nullptr;
    QLineEdit* CF = nullptr;
    QLineEdit* BuZhong = nullptr;
    QLineEdit* ZYBH = nullptr;
    QLineEdit* BZ = nullptr;
    QPlainTextEdit* XGDD = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* ExistsLabel = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    TXPButton* TJTP = nullptr;
    TXPButton* SCTP = nullptr;
    TXPButton* CRGX = nullptr;
    TXPButton* SCGX = nullptr;
    TXPButton* XEGX = nullptr;
    TXPButton* BC = nullptr;
    TXPButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    void buildControls();
    void applyMode();
    void cellEdited(int row, int column);
    void showTotalLine();
    void showPicture(const QString& path);
    void clearForm();
    StyleDraft draft() const;
    void showRefusal(const StyleOutcome& out);
    bool ratesEditable() const;
    void searchChanged(const QString& text);
    void guarded(const std::function<void()>& action);

    WindowContext context_;
    QString mode_;
    StyleGrid grid_;
    std::unique_ptr<StylePictures> pictures_;
    bool viewRates_ = true;
    bool editRates_ = true;
    bool multiPrice_ = true;
    bool filling_ = false;
    QString loaded_;  // the style loaded from the list
    bool hadPicture_ = false;
    StyleDraft::Picture picture_ = StyleDraft::Picture::Keep;
    QString pickedFile_;
    int savedFilter_ = 0;
};

}  // namespace quillon
