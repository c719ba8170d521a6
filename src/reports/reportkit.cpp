#include "reports/reportkit.h"

#include <QDateEdit>
#include <QLabel>

#include "shell/appstate.h"
#include "shell/formkit.h"
#include "shell/routines.h"
#include "shell/windowcontext.h"

namespace quillon::reportkit {

QLabel* heading(QWidget* parent, const QString& title) {
    auto* label = kit::named<QLabel>(parent, "BT", title);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    label->setFont(font);
    return label;
}

std::pair<QDateEdit*, QDateEdit*> monthRange(QWidget* parent, const WindowContext& context) {
    const QString format = QStringLiteral("yyyy-MM-dd");
    QDate day = QDate::fromString(context.state().workingDate(), format);
    if (!day.isValid())
        day = context.ui().now().date();
    const auto dateEdit = [&](const char* name, const QDate& date) {
        auto* e = new QDateEdit(date, parent);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(format);
        e->setCalendarPopup(true);
        return e;
    };
    return {dateEdit("KSRQ", FirstDayOfMonth(day)), dateEdit("JSRQ", LastDayOfMonth(day))};
}

}  // namespace quillon::reportkit
