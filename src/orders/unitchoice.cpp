#include "orders/unitchoice.h"

#include "shell/appstate.h"

namespace quillon {

namespace {
UnitChooserHook& hookSlot() {
    static UnitChooserHook hook;
    return hook;
}
}  // namespace

void setUnitChooserHook(UnitChooserHook hook) {
    hookSlot() = std::move(hook);
}

void ChooseUnit(const QString& mode, const UnitChosen& chosen) {
    if (!hookSlot())
        return;
    const QString before = state().BillMode;
    hookSlot()(mode, chosen);
    state().BillMode = before;
}

}  // namespace quillon
