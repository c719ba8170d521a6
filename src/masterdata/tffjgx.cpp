/*
 * Copies chosen process fields from another style into the grid of the style editor. The
 * constructor lists the styles and ticks the choices, with the three rate boxes off and disabled
 * when rates are not allowed. On confirming, QDClick turns the boxes into CopyChoices, loads the
 * source style if needed and lets copyProcesses fill the editor's grid, then hands over the cut
 * price and reports the change.
 */
#include "masterdata/tffjgx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "masterdata/confirmbuttons.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

TFfjgx::TFfjgx(const WindowContext& context, StyleEditorAccess& editor, bool ratesAllowed,
               QWidget* parent)
    : QuillonForm(QStringLiteral("复制工序"), parent), context_(context), editor_(editor) {
    kit::setUp(this, "Ffjgx", QStringLiteral("复制工序"));
    KH = new QComboBox(this);
    KH->setObjectName(QStringLiteral("KH"));
    KH->setEditable(true);
    // A typed style name is used for the lookup in QDClick without becoming an entry of the list.
    KH->setInsertPolicy(QComboBox::NoInsert);
    QList<StyleEntry> styles;
    kit::guarded(context_, [&](db::Connection& conn) { styles = StyleStore(conn).all(); });
    for (const StyleEntry& s : styles)
        KH->addItem(s.name);
    // The entries were added in the order of styles, so an index into that list is also an index
    // into the box.
    KH->setCurrentIndex(newestStyle(styles));

    auto* boxes = new QGridLayout;
    const char* names[] = {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4",
                           "CheckBox5", "CheckBox6", "CheckBox7", "CheckBox8"};
    const QStringList captions{QStringLiteral("工序名称"), QStringLiteral("工价"),
                               QStringLiteral("浮动比例"), QStringLiteral("返工比例"),
                               QStringLiteral("收货工序"), QStringLiteral("类型"),
                               QStringLiteral("备注"),     QStringLiteral("裁床单价")};
    QCheckBox** targets[] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4,
                             &CheckBox5, &CheckBox6, &CheckBox7, &CheckBox8};
    // The names, captions and targets run in parallel, so a new box needs an entry in each. Four
    // go in a row: index 5 lands in row 1, column 1.
    for (int i = 0; i < 8; ++i) {
        *targets[i] = kit::named<QCheckBox>(this, names[i], captions[i]);
        (*targets[i])->setChecked(true);
        boxes->addWidget(*targets[i], i / 4, i % 4);
    }
    // Rates copied in would bypass the right to edit them, or a fixed rate.
    for (QCheckBox* b : {CheckBox2, CheckBox3, CheckBox4}) {
        b->setChecked(ratesAllowed);
        b->setEnabled(ratesAllowed);
    }

    std::tie(QD, TC) = addConfirmButtons(this, &TFfjgx::QDClick);

    auto* chooser = new QHBoxLayout;
    chooser->addWidget(new QLabel(QStringLiteral("选择款号"), this));
    chooser->addWidget(KH, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(chooser);
    layout->addLayout(boxes);
    layout->addLayout(kit::buttonBar({QD, TC}));
    resize(ScaleSize(420), ScaleSize(180));
}

CopyChoices TFfjgx::choices() const {
    // A disabled box counts as not chosen even if it is ticked. The values below are matched to
    // the fields of CopyChoices by position, so their order matters.
    const auto on = [](const QCheckBox* b) { return b->isEnabled() && b->isChecked(); };
    return {on(CheckBox1), on(CheckBox2), on(CheckBox3), on(CheckBox4),
            on(CheckBox5), on(CheckBox6), on(CheckBox7), on(CheckBox8)};
}

void TFfjgx::QDClick() {
    const CopyChoices c = choices();
    const QString name = KH->currentText().trimmed();
    std::optional<LoadedStyle> source;
    // With none of these four chosen nothing is read, and copyProcesses receives an empty source.
    // A failed load ends here with the dialog still open.
    if ((c.names || c.rates || c.fuDong || c.fanGong) &&
        !kit::guarded(context_,
                      [&](db::Connection& conn) { source = StyleStore(conn).load(name); }))
        return;
    // The cut price is worked on in a local copy and handed back after the refusal check, so a
    // refusal leaves the editor's price as it was.
    QString cut = editor_.cutPrice();
    const QString refusal = copyProcesses(source, c, editor_.editedGrid(), cut);
    if (!refusal.isEmpty()) {
        kit::prompt(refusal, context_.ui());
        return;
    }
    editor_.setCutPrice(cut);
    editor_.gridChanged(0, stylecol::Name);
    accept();
}

}  // namespace quillon
