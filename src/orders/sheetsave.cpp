/*
 * Holds the steps that lay sheets share around saving: gathering the options from the application
 * state, checking the style, running the save and passing on to ticket printing. The sheet builds
 * its options first, hands them to the save, and uses the saved lay it gets back for the handover.
 */
#include "orders/sheetsave.h"

#include <QWidget>

#include "platform/db/connection.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/flags.h"
#include "shell/handover.h"
#include "shell/routines.h"
#include "shell/windowcontext.h"

namespace quillon {

LaySaveOptions SheetSaveOptions(const WindowContext& context, bool newNumbering,
                                const QString& billName) {
    const AppState& st = context.state();
    LaySaveOptions o;
    o.newNumbering = newNumbering;
    o.layNumbering = LayNumbering(st.ConfiguredFlags);
    o.orderNeedsDetail = OrderNeedsDetail(st.ConfiguredFlags);
    // A working date that does not fit this pattern yields an invalid QDate and no error.
    o.workingDate = QDate::fromString(st.workingDate(), QStringLiteral("yyyy-MM-dd"));
    o.user = st.currentUser();
    o.billName = billName;
    o.modeString = context.mode;
    o.withOutsourcing = st.CompanyName == QStringLiteral("Marsalo针织");
    return o;
}

// An empty result means the style exists. A database error comes back as text as well, so the
// caller can show any non-empty result without catching anything.
QString MissingStyleMessage(db::Connection& conn, const QString& style) {
    try {
        if (conn.scalar(QStringLiteral("SELECT 1 FROM KuanHao WHERE KuanHao = ?"), {style})
                .isValid())
            return {};
        return QStringLiteral("找不到款号,请先[新增款号]");
    } catch (const Error& e) {
        return e.message();
    }
}

void ChainToTicketPrinting(QWidget& sheet, const WindowContext& context, const QString& style,
                           const SavedLay& saved) {
    if (!ChainedEntry(context.state().ConfiguredFlags))
        return;
    // Hidden only after the flag test, so without chaining the sheet stays visible.
    sheet.hide();
    HandOver values;
    values.style = style;
    values.order = saved.order;
    values.lay = saved.lay;
    chainInto(context, QStringLiteral("B59"), values);
}

// Check that the result holds a value before using its order and lay numbers for the handover.
std::optional<SavedLay> SaveSheetLay(const WindowContext& context, const Lay& lay,
                                     const LaySaveOptions& options, bool change,
                                     const QString& failureText) {
    const LogAuthor author = LogAuthor::of(context.state());
    // The lay's own transaction and locks are taken inside; told once committed.
    return ActionRunner(context).result({.failureText = failureText, .transaction = false},
                                        [&](db::Connection& conn, ActionControl&) {
                                            return change ? ChangeLay(conn, lay, options, author)
                                                          : SaveNewLay(conn, lay, options, author);
                                        });
}

}  // namespace quillon
