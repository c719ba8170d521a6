/*
 * Edits one partner unit and saves it through PartnerUnits. The constructor builds ten fields
 * captioned from the cached columns, takes the code and group from the opener, and loads the
 * stored record when copying, modifying or classifying. The mode string steers the rest: edit()
 * derives the kind of save from it, and QDClick decides by it whether the dialog closes or stays
 * for another unit. After a successful save the opener receives the resulting group before it is
 * told to reload.
 */
#include "masterdata/tfdwxxxz.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "masterdata/unitopener.h"
#include "platform/core/pinyin.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/formlayout.h"
#include "shell/routines.h"
#include "shell/windowregistry.h"

namespace quillon {

TFdwxxxz::TFdwxxxz(const WindowContext& context, UnitOpener& opener, QWidget* parent)
    : QDialog(parent),
      context_(context),
      opener_(opener),
      columns_(UnitColumns::fromCache(context.state().LeiMingRow2)),
      mode_(context.mode) {
    kit::setUp(this, "Fdwxxxz", QStringLiteral("单位信息"));
    auto* box = new QGroupBox(QStringLiteral("主要信息"), this);
    auto* grid = new QGridLayout(box);
    // Two label and field pairs share a row: DW5 gets row 5 / 2 = 2, with its label in column 2
    // and its field in column 3. The ten fields fill rows 0 to 4, which leaves row 5 for the
    // initials.
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = "DW" + QByteArray::number(i);
        DWL[size_t(i)] = kit::named<QLabel>(box, QByteArray(name + "L").constData(),
                                            columns_.captions[size_t(i)]);
        DW[size_t(i)] = new TLineEdit(box);
        DW[size_t(i)]->setObjectName(QString::fromLatin1(name));
        DWL[size_t(i)]->setBuddy(DW[size_t(i)]);
        grid->addWidget(DWL[size_t(i)], i / 2, (i % 2) * 2);
        grid->addWidget(DW[size_t(i)], i / 2, (i % 2) * 2 + 1);
    }
    PYML = kit::named<QLabel>(box, "PYML", QStringLiteral("拼音码"));
    PYM = kit::named<QLabel>(box, "PYM");
    grid->addWidget(PYML, 5, 0);
    grid->addWidget(PYM, 5, 1, 1, 3);
    // Typed or pasted, every change of the source field renews the initials.
    connect(DW[size_t(columns_.pinyinColumn)], &QLineEdit::textChanged, this,
            [this](const QString& text) { PYM->setText(GetPinYinTou(text)); });

    QD = kit::button<TXPButton>(this, "QD", QStringLiteral("确 定(S)"), this, &TFdwxxxz::QDClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退 出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {QD, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(75), ScaleSize(30));
    }
    colourButtonsOnHover({QD, TC});
    BHDZC = kit::named<QCheckBox>(this, "BHDZC", QStringLiteral("保留前一条信息"));
    LPZ = new QToolButton(this);
    LPZ->setObjectName(QStringLiteral("LPZ"));
    LPZ->setText(QStringLiteral("列"));
    LPZ->setToolTip(QStringLiteral("列配置"));
    LPZ->setEnabled(windows().has(QStringLiteral("TFlpz")));
    connect(LPZ, &QToolButton::clicked, this, &TFdwxxxz::LPZClick);
    // Enter walks the fields, then to 确 定(S).
    QList<QWidget*> walk(DW.begin(), DW.end());
    kit::enterWalks(walk << QD);
    // Going through click() means the shortcut does nothing while the button is disabled, just as
    // with the mouse.
    kit::shortcut(this, "Ctrl+S", [this] { QD->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);

    auto* tools = new QHBoxLayout;
    tools->addStretch(1);
    tools->addWidget(LPZ);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BHDZC);
    bottom->addStretch(1);
    bottom->addWidget(QD);
    bottom->addWidget(TC);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(box);
    layout->addLayout(bottom);
    resize(ScaleSize(560), ScaleSize(300));

    // Both must be taken from the opener before the record is loaded, because find() below
    // searches by selectedCode_.
    selectedCode_ = opener_.currentUnitCode();
    targetGroup_ = opener_.currentGroup();
    // The fields hold what their columns were last configured to hold.
    try {
        columns_.lengths = readUnitFieldLengths(context_.db());
    } catch (const Error& e) {
        kit::prompt(e.message(), context_.ui());
    }
    // The copy mode becomes the plain add mode once its record is due to be loaded. QDClick
    // compares with the exact text "DWXX_XZ" to stay open, so the longer form would close the
    // dialog after one save.
    if (mode_ == QLatin1String("DWXX_XZ__")) {
        mode_ = QStringLiteral("DWXX_XZ");
        BHDZC->setChecked(true);
    } else if (mode_ != QLatin1String("DWXX_XG") && mode_ != QLatin1String("DWXX_FL")) {
        // Plain adding, and any mode not named here, starts with blank fields.
        return;
    }
    try {
        // When no unit has the code, the fields stay blank and the dialog still opens.
        if (const auto unit = PartnerUnits(context_.db(), columns_).find(selectedCode_))
            fillFrom(*unit);
    } catch (const Error& e) {
        kit::prompt(e.message(), context_.ui());
    }
}

// Blocking the signals stops setText from recomputing the initials. A later edit of the source
// field does replace the stored ones.
void TFdwxxxz::fillFrom(const PartnerUnit& unit) {
    for (int i = 0; i < 10; ++i) {
        const QSignalBlocker keep(DW[size_t(i)]);  // the stored initials stay as they are
        DW[size_t(i)]->setText(unit.dw[size_t(i)]);
    }
    PYM->setText(unit.pinYin);
}

UnitEdit TFdwxxxz::edit() const {
    // Takes the two characters after the underscore: "DWXX_XG" gives "XG", "DWSL_XZ" gives "XZ".
    // Whatever is neither "XG" nor "FL" counts as adding.
    const QString what = mode_.mid(5, 2);
    if (what == QLatin1String("XG"))
        return UnitEdit::Modify;
    if (what == QLatin1String("FL"))
        return UnitEdit::Classify;
    return UnitEdit::Add;
}

void TFdwxxxz::QDClick() {
    std::array<QString, 10> fields;
    for (int i = 0; i < 10; ++i)
        fields[size_t(i)] = DW[size_t(i)]->text();
    UnitResult r;
    bool failed = false;
    try {
        PartnerUnits units(context_.db(), columns_);
        r = units.save(edit(), selectedCode_, targetGroup_, fields, PYM->text(), mode_,
                       LogAuthor::of(context_.state()));
    } catch (const Error&) {
        // The exception is only noted here, so that the prompt opens after units has been
        // destroyed at the end of the try block.
        failed = true;
    }
    if (failed || !r.ok) {
        // Shown after the transaction has ended; what was typed stays for another try.
        kit::prompt(failed ? QStringLiteral("保存不成功") : r.message, context_.ui());
        // An exception also reloads the opener's list, while a refusal from save() leaves the list
        // alone.
        if (failed)
            opener_.LoadBtypeGroup();
        DW[size_t(columns_.nameColumn)]->setFocus();
        return;
    }
    // In add mode the dialog stays open, so the group returned by this save becomes the target of
    // the next one.
    targetGroup_ = r.targetGroup;
    opener_.setCurrentGroup(r.targetGroup);
    opener_.LoadBtypeGroup();
    if (mode_ != QLatin1String("DWXX_XZ")) {
        accept();
        return;
    }
    if (!BHDZC->isChecked()) {
        for (QLineEdit* e : DW)
            e->clear();
        // Clearing the source field renews the initials only if its text changes; this covers a
        // source field that was already empty.
        PYM->clear();
    }
    DW[0]->setFocus();
}

void TFdwxxxz::LPZClick() {
    // The context is copied so that the new mode and owner apply to the column window alone and
    // context_ keeps its own.
    WindowContext c = context_;
    c.mode = QStringLiteral("DWXX");
    c.owner = this;
    if (QWidget* w = windows().create(QStringLiteral("TFlpz"), c)) {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->exec();
        delete w;
    }
}

}  // namespace quillon
