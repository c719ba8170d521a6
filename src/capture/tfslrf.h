#pragma once

#include <QList>

#include "capture/capturelist.h"
#include "capture/quantitycapture.h"
#include "capture/quantityform.h"

class QLabel;
class QLineEdit;

namespace quillon {

class TXPButton;

// "数量入菲" / "返工入菲": captures work by quantity for one worker, one row per process of
// the entry, lists what was captured since the window opened and keeps or takes it back when
// the window closes.
class TFslrf : public QuantityForm {
    Q_OBJECT
public:
    explicit TFslrf(const WindowContext& context);

    using Column = CaptureList::Column;
    using enum CaptureList::Column;

    void GHSClick() override;
    void GXHEnter() override;
    void SLEnter() override;
    void SCClick() override;
    void BCClick() override;
    void JSTJClick();

    void done(int result) override;

    QList<CapturedRow> captures() const { return CaptureList::captures(rows_); }

    QLineEdit* SY = nullptr;
    TXPButton* JSTJ = nullptr;
    QLabel* KSRQ = nullptr;
    QLabel* JSRQ = nullptr;
    QLabel* RFRL = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    CaptureRequest request() const;
    void focusField(CaptureField f);
    void showList();
    // Takes a listed capture back; false when it failed (the user was told).
    bool remove(const CapturedRow& row);

    QList<int> processes_;          // GXH_Grid: the processes of the last confirmed entry
    QList<CaptureList::Row> rows_;  // newest first
};

}  // namespace quillon
