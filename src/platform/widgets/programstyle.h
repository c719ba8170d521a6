#pragma once

#include <QProxyStyle>

namespace quillon::kit {

// The program's look: the platform's style, except that a group box's title gets the room its
// text takes. The platform measures a title by its ink, so one that starts with a full-width
// bracket (【入菲日期】自动设置) lost its last character.
class ProgramStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
};

}  // namespace quillon::kit
