#include "shell/flags.h"

#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "shell/ui.h"

namespace quillon {

bool LoadConfiguredFlags() {
    db::Connection& c = dm().db();
    const db::Rows rows = c.query(QStringLiteral("SELECT Configured FROM CONF"));
    if (rows.isEmpty()) {
        ShowPrompt(PromptKind::Asterisk, QStringLiteral("系统配置数据有问题"));
        return false;
    }
    const QString stored = rows.text(0, QStringLiteral("Configured"));
    if (stored.size() >= kConfiguredFlagsLength) {
        state().ConfiguredFlags = stored;
        return true;
    }
    state().ConfiguredFlags = stored.leftJustified(kConfiguredFlagsLength, QLatin1Char('0'));
    StoreConfiguredFlags();
    return true;
}

void StoreConfiguredFlags() {
    dm().db().exec(QStringLiteral("UPDATE CONF SET Configured = ?"), {state().ConfiguredFlags});
}

namespace {
int digitAt(int pos) {
    const QChar c = state().flag(pos);
    return c.isDigit() ? c.digitValue() : 0;
}
bool on(int pos) {
    return state().flagOn(pos);
}
}  // namespace

int AutoBackupDays() {
    return digitAt(flagpos::AutoBackupDays);
}
QString MarginTweakDigits() {
    return state().flagText(flagpos::MarginTweak, 2);
}
bool ChainedEntry() {
    return on(flagpos::ChainedEntry);
}
int OldAutoBackupDays() {
    return digitAt(flagpos::OldAutoBackupDays);
}
QChar OfflineDevice() {
    return state().flag(flagpos::OfflineDevice);
}
QChar CaptureDateMode() {
    return state().flag(flagpos::CaptureDateMode);
}
QChar TicketOrder() {
    return state().flag(flagpos::TicketOrder);
}
bool StyleFirst() {
    return on(flagpos::StyleFirst);
}
QChar LayNumbering() {
    return state().flag(flagpos::LayNumbering);
}
QChar PriceUnit() {
    return state().flag(flagpos::PriceUnit);
}
bool OrderNeedsDetail() {
    return on(flagpos::OrderNeedsDetail);
}
bool BlockUnnamedProcess() {
    return on(flagpos::BlockUnnamedProcess);
}
QString SchemaTag() {
    return state().flagText(flagpos::SchemaTag, 2);
}
QString SchemaVersion() {
    return state().flagText(flagpos::SchemaVersion, 8);
}
QString BannerDate() {
    return state().flagText(flagpos::BannerDate, 8);
}
bool SkipHolidays() {
    return on(flagpos::SkipHolidays);
}
bool ShowOrderLays() {
    return on(flagpos::ShowOrderLays);
}
QChar CutSheetStyle() {
    return state().flag(flagpos::CutSheetStyle);
}
bool MultiPrice() {
    return on(flagpos::MultiPrice);
}
bool QuickCutNumbering() {
    return on(flagpos::QuickCutNumbering);
}
bool CutDateCheck() {
    return on(flagpos::CutDateCheck);
}

}  // namespace quillon
