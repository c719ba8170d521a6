#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "masterdata/processcopy.h"
#include "masterdata/stylegrid.h"
#include "masterdata/stylestore.h"
#include "printing/printdispatch.h"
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

namespace quillon::xlsx {
class WorkbookWriter;
}

namespace quillon {

namespace kit {
class EntryGrid;
}

class StylePictures;
class TFkhfk;
class TXPButton;

// "新增款号" / "修改款号" / "浏览款号" (mode XZKH, XGKH, LLKH): a style's header, picture and
// process grid, with the style list in the two latter modes. The grid's rows live in a
// StyleGrid, which keeps real rates also where the screen shows masks; StyleStore saves.
class TFxzkh : public QuillonForm, public StyleEditorAccess, public PrintSource {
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
    // Every n-th process row is tinted: n from the last ticket template, 2 without one.
    int tintPeriod() const;
    // The split dialog once a save needed it.
    TFkhfk* splitDialog() const { return split_; }
    int currentRow() const;
    // Shows the grid again from the rows and recomputes the total line.
    void refreshGrid();

    // StyleEditorAccess: what the process dialogs change.
    StyleGrid& editedGrid() override { return grid_; }
    int editedRow() const override { return currentRow(); }
    QString editedStyle() const override { return loaded_; }
    QString cutPrice() const override;
    void setCutPrice(const QString& text) override;
    void gridChanged(int row, int column) override;
    // Rates, percentages and size ratios may be changed: the right to edit rates and no
    // 核定工价.
    bool ratesEditable() const;

    // PrintSource: "XZKH" over the process rows and the total line, as shown.
    QString printOwner() const override { return QStringLiteral("TFxzkh"); }
    QString printCaption() const override;
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    QImage printPicture(const QString& objectName) override;
    void exportExcel(const QString& printCode) override;
    // Writes the workbook of the shown style to `path`; throws Error.
    void writeWorkbook(const QString& path) const;
    // Reads a process list from a workbook into the grid; the refusal, empty when read.
    QString importWorkbook(const QString& path);

    void CRGXClick();
    void DYClick();
    void ExcelDRClick();
    void FJGXClick();
    void CMFJClick();
    // Opens the process-name dictionary for the current row.
    void openNames();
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
    QSplitter* Splitter1 = nullptr;
    TXPButton* TJTP = nullptr;
    TXPButton* SCTP = nullptr;
    TXPButton* CRGX = nullptr;
    TXPButton* SCGX = nullptr;
    TXPButton* XEGX = nullptr;
    TXPButton* FJGX = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* ExcelDR = nullptr;
    TXPButton* CMFJ = nullptr;
    TXPButton* BC = nullptr;
    TXPButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    void buildControls();
    void fillWorkbook(xlsx::WorkbookWriter& book) const;
    // Rate columns hidden by the rights or MultiPrice, whatever the layout says.
    bool rightHidden(int column) const;
    void hideRightColumns();
    void applyMode();
    void cellEdited(int row, int column, const QString& text);
    void showTotalLine();
    void showPicture(const QString& path);
    void clearForm();
    StyleDraft draft() const;
    void showRefusal(const StyleOutcome& out);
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
    bool typed_ = false;  // input since the window opened or a style was loaded
    QString loaded_;      // the style loaded from the list
    bool hadPicture_ = false;
    StyleDraft::Picture picture_ = StyleDraft::Picture::Keep;
    QString pickedFile_;
    int savedFilter_ = 0;
    TFkhfk* split_ = nullptr;
    QString picturePath_;  // the file of the picture shown
    QString templateSettings_;
    int tintPeriod_ = 2;               // the split dialog, made when first needed
    kit::EntryGrid* entry_ = nullptr;  // the grid's typing
};

}  // namespace quillon
