/*
 * Widens a group box's title rectangle by the amount its text advance exceeds its bounding box;
 * other sub-controls and untitled boxes keep the base style's rectangle.
 */
#include "platform/widgets/programstyle.h"

#include <QStyleOptionGroupBox>

namespace quillon::kit {

QRect ProgramStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                   SubControl sub, const QWidget* widget) const {
    QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control != CC_GroupBox || sub != SC_GroupBoxLabel)
        return r;
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box || box->text.isEmpty())
        return r;
    const int missing = box->fontMetrics.horizontalAdvance(box->text) -
                        box->fontMetrics.boundingRect(box->text).width();
    // A bounding box as wide as the advance or wider leaves nothing to add, so the rectangle is
    // not narrowed.
    if (missing > 0)
        r.setWidth(r.width() + missing);
    return r;
}

}  // namespace quillon::kit
