#include "masterdata/masterdata.h"

#include "masterdata/tfbmsz.h"
#include "shell/controls.h"
#include "shell/windowregistry.h"

namespace quillon::masterdata {

void registerWindows(WindowRegistry& registry) {
    registry.add(QStringLiteral("TFbmsz"),
                 [](const WindowContext& context) { return new TFbmsz(context); });
}

void colourButtonsOnHover(const QList<TXPButton*>& buttons) {
    const auto paint = [buttons](const TXPButton* hot) {
        for (TXPButton* b : buttons)
            b->setColor(colorFromBgr(b == hot ? kHotButtonColor : kNormalButtonColor));
    };
    for (TXPButton* b : buttons) {
        QObject::connect(b, &TXPButton::mouseEntered, b, [paint, b] { paint(b); });
        QObject::connect(b, &TXPButton::mouseLeft, b, [paint] { paint(nullptr); });
    }
    paint(nullptr);
}

}  // namespace quillon::masterdata
