/*
 * Reads the four line edits into a ConnectionFields afresh on each call, checks them, and on a
 * problem sends the cursor to the field at fault. The free functions work on those fields and on a
 * test's outcome: one tests, asks about a changed certificate and tests again, the other adds the
 * fingerprint to a message.
 */
#include "shell/connectionedits.h"

#include <QLineEdit>

#include "platform/remote/tls.h"
#include "shell/formkit.h"
#include "shell/ui.h"

namespace quillon {

ConnectionEdits::ConnectionEdits(QWidget* window)
    : Edit1(kit::edit(window, "Edit1")),
      Edit2(kit::edit(window, "Edit2")),
      Edit3(kit::edit(window, "Edit3", 24)),
      Edit4(kit::edit(window, "Edit4")) {
    Edit3->setEchoMode(QLineEdit::Password);
    kit::shortcut(window, "Ctrl+S", [e = Edit1] { kit::focusAll(e); });
    kit::shortcut(window, "Ctrl+U", [e = Edit2] { kit::focusAll(e); });
    kit::shortcut(window, "Ctrl+P", [e = Edit3] { kit::focusAll(e); });
}

ConnectionFields ConnectionEdits::fields(bool remote) const {
    return {remote, Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text()};
}

bool ConnectionEdits::refused(bool remote) const {
    const ConnectionFields::Problem p = fields(remote).check();
    if (p.message.isEmpty())
        return false;
    // In the order of ConnectionFields::Field from Server = 0 on, since the field number is the
    // index. None is -1, but check() sets a field with each message it returns.
    QLineEdit* edits[] = {Edit1, Edit2, Edit3, Edit4};
    ui().messageBox(p.message);
    kit::focusAll(edits[p.field]);
    return true;
}

ConnectionFields::TestOutcome testTrusting(const ConnectionFields& fields, const QString& dataDir,
                                           Ui& ui) {
    ConnectionFields::TestOutcome out = fields.testOutcome(dataDir);
    if (!out.certificateChanged())
        return out;
    // The question above, both fingerprints in the details, where they can be read whole.
    const QString question = withDetails(
        remote::kCertificateChangedText + QStringLiteral("。是否信任新的证书？"),
        QStringLiteral("上次的证书指纹：%1\n这次的证书指纹：%2").arg(out.pinned, out.offered));
    if (!ui.showPrompt(PromptKind::CautiousQuestion, question)) {
        // Only the failure text is replaced; offered stays filled, so certificateChanged() still
        // holds for the caller.
        out.failure = QStringLiteral("没有信任新的服务器证书");
        return out;
    }
    if (!remote::KnownServers(out.knownServers).pin(out.pinKey, out.offered)) {
        out.failure = QStringLiteral("无法写入%1").arg(out.knownServers);
        return out;
    }
    // This outcome goes back as it is: another certificate change is reported, not asked about a
    // second time.
    return fields.testOutcome(dataDir);
}

QString withFingerprint(const QString& message, const ConnectionFields::TestOutcome& outcome) {
    if (outcome.fingerprint.isEmpty())
        return message;
    // In the prompt's details, where the whole fingerprint can be read and copied.
    return withDetails(message, QStringLiteral("服务器证书指纹：") + outcome.fingerprint);
}

}  // namespace quillon
