#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "platform/report/model.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace quillon::report {

using MessageHook = std::function<void(const QString& message)>;

// Page options: paper, size, orientation, margins, page columns, and the three page values
// 固定打印 (GDDY), 固定行数 (GDHS), 数据行高 (SJHG). OK refuses a page that cannot be printed on
// and any row count or height that is not a whole number 0..999, and stays open.
class PageOptionsDialog : public QDialog {
    Q_OBJECT
public:
    PageOptionsDialog(const PageSetup& page, MessageHook message, QWidget* parent = nullptr);
    PageSetup page() const { return result_; }

    void accept() override;

    QComboBox* Paper = nullptr;
    QDoubleSpinBox* PageWidth = nullptr;
    QDoubleSpinBox* PageHeight = nullptr;
    QComboBox* Orientation = nullptr;
    QDoubleSpinBox* MarginLeft = nullptr;
    QDoubleSpinBox* MarginTop = nullptr;
    QDoubleSpinBox* MarginRight = nullptr;
    QDoubleSpinBox* MarginBottom = nullptr;
    QSpinBox* Columns = nullptr;
    QDoubleSpinBox* ColumnWidth = nullptr;
    QDoubleSpinBox* ColumnGap = nullptr;
    QCheckBox* GDDY = nullptr;
    QLineEdit* GDHS = nullptr;
    QLineEdit* SJHG = nullptr;

private:
    void capAt999(QLineEdit* edit, const QString& label);
    std::optional<int> wholeNumber(QLineEdit* edit, const QString& label);

    PageSetup result_;
    MessageHook message_;
};

// A button that the caller adds to the text editor: it returns the new text, or nothing.
struct EditorButton {
    QString objectName;
    QString caption;
    std::function<std::optional<QString>(QWidget* editor)> run;
};

// The text of a text, bar-code or QR-code object with its [variable] parts.
class TextEditorDialog : public QDialog {
    Q_OBJECT
public:
    TextEditorDialog(const QString& text, const QList<EditorButton>& buttons,
                     QWidget* parent = nullptr);
    QString text() const;

    QPlainTextEdit* Memo = nullptr;
};

}  // namespace quillon::report
