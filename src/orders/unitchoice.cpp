/*
 * Keeps one process-wide hook that opens the unit chooser and runs it with the caller's call-back,
 * putting the shared BillMode back once the hook returns. Unless replaced, the hook wraps the
 * call-back in a small client object.
 */
#include "orders/unitchoice.h"

#include "masterdata/tfdwxxsl.h"
#include "shell/appstate.h"

namespace quillon {

namespace {

// The program's chooser: the name it writes back goes to the order window's call-back.
class CustomerNameClient final : public UnitChooserClient {
public:
    explicit CustomerNameClient(const UnitChosen& chosen) : chosen_(chosen) {}
    void setCustomerName(const QString& name) override { chosen_(name); }

private:
    // A reference, not a copy, so the call-back has to outlive this object.
    const UnitChosen& chosen_;
};

void showProgramChooser(const QString& mode, const UnitChosen& chosen) {
    CustomerNameClient client(chosen);
    ShowUnitChooser(mode, client);
}

UnitChooserHook& hookSlot() {
    static UnitChooserHook hook = showProgramChooser;
    return hook;
}

}  // namespace

void setUnitChooserHook(UnitChooserHook hook) {
    hookSlot() = hook ? std::move(hook) : UnitChooserHook(showProgramChooser);
}

void ChooseUnit(const QString& mode, const UnitChosen& chosen) {
    if (!hookSlot())
        return;
    const QString before = state().BillMode;
    hookSlot()(mode, chosen);
    state().BillMode = before;
}

}  // namespace quillon
