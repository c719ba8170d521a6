#pragma once

#include <QList>
#include <QStringList>
#include <functional>

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QLabel;
class QTableWidget;

namespace quillon {

class TXPButton;

// What the receiving browser hands the dialog: a copy of its view, as values.
struct InspectedSheet {
    QString order;
    QString process;
    QList<QStringList> rows;  // the bundle rows, eight columns
    QStringList footer;
};

// "修改查片数量": corrects the inspected quantities (column 7) of the bundles shown, all in one
// save; afterwards `onSaved` reloads the opener's view.
class TFxgcpsl : public QuillonForm {
    Q_OBJECT
public:
    TFxgcpsl(const WindowContext& context, InspectedSheet sheet, std::function<void()> onSaved);

    static constexpr int kInspected = 7;

    void BCClick();
    void StringGrid1Click();

    QLabel* BT = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    TXPButton* BC = nullptr;
    TXPButton* TC = nullptr;

private:
    WindowContext context_;
    InspectedSheet sheet_;
    std::function<void()> onSaved_;
};

}  // namespace quillon
