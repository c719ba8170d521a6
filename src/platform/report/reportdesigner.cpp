/*
 * Lets the user edit a report template in a dialog. Everything hangs on one DesignDocument, doc_:
 * the canvas, the tree of bands and objects and the property panel all work on it. A panel edit
 * changes a copy of an object or band and hands it back to doc_, whose signals then rebuild tree
 * and panel from scratch, so a panel is good only until the next change. Saving, previewing and
 * picking pictures go through the hooks, as do messages and questions, which fall back to a
 * message box. Closing from the menu passes through reject(), which asks about unsaved changes.
 */
#include "platform/report/reportdesigner.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/report/barcode.h"
#include "platform/report/designcanvas.h"
#include "platform/widgets/formkit.h"

namespace quillon::report {

namespace {

// Each tree row carries the index of its band and of its object within that band; a row for the
// band itself has -1 as object index.
constexpr int kBandRole = Qt::UserRole;
constexpr int kObjectRole = Qt::UserRole + 1;

QDoubleSpinBox* mmBox(double value, double min = -1000, double max = 2000) {
    auto* s = new QDoubleSpinBox;
    // The range has to come before the value, since a spin box cuts a value to the range it has at
    // that moment, and the default one ends below 100.
    s->setRange(min, max);
    s->setDecimals(1);
    s->setValue(value);
    // Without tracking, valueChanged comes when typing is finished. Otherwise typing 125 would
    // make three edits, and the first would already rebuild the panel under the cursor.
    s->setKeyboardTracking(false);
    return s;
}

// Horizontal and vertical parts of an alignment, as the property panel lists them.
const QList<Qt::Alignment> kHorizontal = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                          Qt::AlignJustify};
// The positions in both lists are the combo box indexes in objectPanel(), so entries here and
// labels there must stay in the same order.
const QList<Qt::Alignment> kVertical = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};

}  // namespace

// Builds the widgets first and connects the document's signals near the end, so the first filling
// of tree and panel is done by hand. The template is moved into doc_, and the caller gets edits
// back only through the hooks.
ReportDesigner::ReportDesigner(Template tpl, DesignerHooks hooks, QWidget* parent)
    : QDialog(parent), doc_(std::move(tpl)), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("TfrDesignerForm"));
    setWindowTitle(QStringLiteral("设计器"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    canvas_ = new DesignCanvas(&doc_);
    scroll_ = new QScrollArea;
    scroll_->setWidget(canvas_);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    connect(canvas_, &DesignCanvas::editText, this, &ReportDesigner::editText);

    auto* palette = new QToolBar(QStringLiteral("对象"));
    palette->setObjectName(QStringLiteral("Palette"));
    palette->setOrientation(Qt::Vertical);
    palette->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (ObjectType type : {ObjectType::Text, ObjectType::Line, ObjectType::Rect,
                            ObjectType::Picture, ObjectType::Barcode, ObjectType::QrCode}) {
        // The type is captured by value because the loop variable is gone when the button is
        // pressed.
        QAction* a =
            palette->addAction(DesignDocument::describe(type), [this, type] { insert(type); });
        a->setObjectName(QStringLiteral("Insert%1").arg(int(type)));
    }

    objectList_ = new QTreeWidget;
    objectList_->setObjectName(QStringLiteral("ObjectList"));
    objectList_->setHeaderLabel(QStringLiteral("栏和对象"));
    connect(objectList_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // refreshList() sets listing_ while it clears and refills the tree. Without this test its
        // own row changes would come back here as selections by the user.
        if (listing_ || !item)
            return;
        // Both numbers are read before the document is told, because the selection change leads to
        // refreshList(), which deletes this row.
        const int band = item->data(0, kBandRole).toInt();
        const int index = item->data(0, kObjectRole).toInt();
        if (index >= 0)
            doc_.select({{band, index}});
        else
            doc_.selectBand(band);
    });
    properties_ = new QScrollArea;
    properties_->setObjectName(QStringLiteral("Properties"));
    properties_->setWidgetResizable(true);
    auto* side = new QSplitter(Qt::Vertical);
    side->addWidget(objectList_);
    side->addWidget(properties_);
    side->setStretchFactor(1, 2);
    side->setMinimumWidth(320);

    zoom_ = new QSpinBox;
    zoom_->setObjectName(QStringLiteral("Zoom"));
    // The canvas limits are factors and the box shows percent, so a limit of 0.5 would appear as
    // 50.
    zoom_->setRange(int(DesignCanvas::kMinZoom * 100), int(DesignCanvas::kMaxZoom * 100));
    zoom_->setSingleStep(25);
    zoom_->setSuffix(QStringLiteral(" %"));
    // Set before the connection below, so this first value does not reach the canvas; later ones
    // do, 125 as the factor 1.25.
    zoom_->setValue(100);
    connect(zoom_, &QSpinBox::valueChanged, this, [this](int v) { canvas_->setZoom(v / 100.0); });
    palette->addSeparator();
    palette->addWidget(new QLabel(QStringLiteral("缩放")));
    palette->addWidget(zoom_);

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(scroll_);
    split->addWidget(side);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(palette);
    body->addWidget(split, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QMenuBar(this);
    buildMenus(bar);
    layout->setMenuBar(bar);
    layout->addLayout(body);

    // Both signals need the full refresh. An edit can rename, add or remove rows, and a new
    // selection moves the current row and calls for another panel. Panels also keep indexes, which
    // go stale when bands or objects come and go.
    connect(&doc_, &DesignDocument::changed, this, [this] {
        refreshList();
        refreshProperties();
    });
    connect(&doc_, &DesignDocument::selectionChanged, this, [this] {
        refreshList();
        refreshProperties();
    });
    refreshList();
    refreshProperties();
    resize(1180, 780);
}

// Fills the menu bar from fixed entries and from the hooks. The undo and redo actions come from
// the document's own stack.
void ReportDesigner::buildMenus(QMenuBar* bar) {
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    QAction* saveAction = file->addAction(QStringLiteral("保存(&S)"), this, [this] { save(); });
    saveAction->setObjectName(QStringLiteral("FileBtn3"));
    saveAction->setShortcut(QKeySequence::Save);
    file->addAction(QStringLiteral("页面设置(&G)..."), this, &ReportDesigner::pageOptions)
        ->setObjectName(QStringLiteral("PgB3"));
    QAction* preview = file->addAction(QStringLiteral("预览(&V)"), this, [this] {
        if (hooks_.preview)
            hooks_.preview(doc_.tpl());
    });
    preview->setObjectName(QStringLiteral("Preview"));
    // Without a preview hook the entry stays visible but grey.
    preview->setEnabled(bool(hooks_.preview));
    if (!hooks_.menuItems.isEmpty())
        file->addSeparator();
    for (const DesignerHooks::MenuItem& item : hooks_.menuItems) {
        // The function is copied into the action, so the action does not depend on the loop's
        // reference to the item.
        const auto run = item.run;
        file->addAction(item.text, this, [this, run] { run(*this); })
            ->setObjectName(item.objectName);
    }
    file->addSeparator();
    // Calls this class's reject(), not the one of QDialog, so unsaved changes are asked about here
    // too.
    file->addAction(QStringLiteral("关闭(&X)"), this, &ReportDesigner::reject);

    QMenu* edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    // Actions made by the undo stack enable and disable themselves as there is something to undo
    // or redo, so nothing else here has to keep them current.
    QAction* undo = doc_.undoStack().createUndoAction(this, QStringLiteral("撤销"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = doc_.undoStack().createRedoAction(this, QStringLiteral("重做"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    edit->addAction(QStringLiteral("剪切(&T)"), QKeySequence::Cut, this,
                    [this] { doc_.cutSelection(); });
    edit->addAction(QStringLiteral("复制(&C)"), QKeySequence::Copy, this,
                    [this] { doc_.copySelection(); });
    edit->addAction(QStringLiteral("粘贴(&P)"), QKeySequence::Paste, this,
                    [this] { doc_.paste(); });
    edit->addAction(QStringLiteral("删除(&D)"), this, [this] { doc_.deleteSelection(); });

    QMenu* insertMenu = bar->addMenu(QStringLiteral("插入(&I)"));
    for (ObjectType type : {ObjectType::Text, ObjectType::Line, ObjectType::Rect,
                            ObjectType::Picture, ObjectType::Barcode, ObjectType::QrCode})
        insertMenu->addAction(DesignDocument::describe(type), this, [this, type] { insert(type); });
    insertMenu->addSeparator();
    QMenu* bands = insertMenu->addMenu(QStringLiteral("栏"));
    // Walks the enumeration by number, which relies on its values being consecutive from
    // ReportTitle to ReportSummary. A band type placed outside that span would not appear in the
    // menu.
    for (int t = int(BandType::ReportTitle); t <= int(BandType::ReportSummary); ++t) {
        const auto type = BandType(t);
        bands->addAction(DesignDocument::describe(type), this,
                         [this, type] { doc_.addBand(type); });
    }
    insertMenu->addAction(QStringLiteral("删除栏"), this,
                          [this] { doc_.removeBand(doc_.selectedBand()); });
}

// Reports through the hook if there is one, else in a message box. The method is const so that it
// can be called from anywhere, while the box wants a non-const parent, hence the cast.
void ReportDesigner::message(const QString& text) const {
    if (hooks_.message)
        hooks_.message(text);
    else
        QMessageBox::information(const_cast<ReportDesigner*>(this), QStringLiteral("提示"), text);
}

// True only when the hook reports that the template was stored. A missing hook counts as not
// saved, and the document is marked saved only after success, so a failed save still leads to the
// question on closing.
bool ReportDesigner::save() {
    if (!hooks_.save || !hooks_.save(doc_.tpl()))
        return false;
    doc_.markSaved();
    return true;
}

// Closes at once and drops unsaved changes. The flag is set first, so a reject() that arrives
// while the dialog is closing goes straight through instead of asking again.
void ReportDesigner::closeWithoutAsking() {
    closing_ = true;
    QDialog::reject();
}

void ReportDesigner::showEvent(QShowEvent* e) {
    // Only a show made by the program fits the size; one that comes from the window system keeps
    // what the user has set.
    if (!e->spontaneous())
        kit::fitToScreen(this);  // the design size is taller than a small screen
    QDialog::showEvent(e);
}

// Escape, the window's close button and the menu entry all arrive here, as QDialog turns the first
// two into reject(). The question is asked only when the document is modified; answering no closes
// and drops the changes.
void ReportDesigner::reject() {
    if (closing_) {
        QDialog::reject();
        return;
    }
    if (doc_.isModified()) {
        const QString q = QStringLiteral("设计已修改，是否保存？");
        const bool yes =
            hooks_.ask ? hooks_.ask(q)
                       : QMessageBox::question(this, QStringLiteral("提示"), q) == QMessageBox::Yes;
        // A save that did not store keeps the designer open, so nothing is lost unasked.
        if (yes && !save())
            return;
    }
    closeWithoutAsking();
}

// Puts a new object of the given type into a band and returns whether the document took it. The
// band is the selected one, else that of the first selected object, else the first data band, else
// band 0. A template without bands gets a data band first. With title, data and summary bands and
// nothing selected, the object lands in band 1.
bool ReportDesigner::insert(ObjectType type) {
    int band = doc_.selectedBand();
    if (band < 0 && !doc_.selection().isEmpty())
        band = doc_.selection().first().band;
    if (band < 0) {
        const auto& bands = doc_.tpl().bands;
        // The test of band in the loop condition ends the search at the first data band; without
        // it the last one would win.
        for (int i = 0; i < bands.size() && band < 0; ++i)
            if (bands[i].type == BandType::Data)
                band = i;
        if (band < 0)
            band = bands.isEmpty() ? doc_.addBand(BandType::Data) : 0;
    }
    ReportObject o;
    o.type = type;
    // The number counts all objects of the band, whatever their type: a bar code added after two
    // texts gets 3.
    o.name =
        DesignDocument::describe(type) + QString::number(doc_.tpl().bands[band].objects.size() + 1);
    // Starting rectangles are left, top, width and height in millimetres, all 2 mm from the band's
    // corner. The height of 0 makes a new line horizontal.
    switch (type) {
        case ObjectType::Text:
            o.rect = {2, 2, 30, 6};
            o.text = QStringLiteral("文本");
            break;
        case ObjectType::Line:
            o.rect = {2, 2, 30, 0};
            break;
        case ObjectType::Rect:
            o.rect = {2, 2, 30, 15};
            break;
        case ObjectType::Picture: {
            const QString path = hooks_.pictureFile ? hooks_.pictureFile() : QString();
            // An empty path means that no file was chosen or that there is no hook; both end
            // without a message.
            if (path.isEmpty())
                return false;
            QFile f(path);
            // The size is checked before anything is read, so a huge file never gets into memory.
            // A file that does not exist has size 0, passes here and is reported when opening
            // fails.
            if (f.size() > kMaxPictureBytes) {
                message(QStringLiteral("图片文件太大（超过4MB），不能插入"));
                return false;
            }
            // The trial decoding uses peek(), which leaves the read position at the start, so that
            // readAll() below still gets the whole file. The size check above ensures that the
            // peeked bytes are the complete picture.
            if (!f.open(QIODevice::ReadOnly) ||
                QImage::fromData(f.peek(kMaxPictureBytes)).isNull()) {
                message(QStringLiteral("文件[%1]不是可用的图片").arg(QFileInfo(path).fileName()));
                return false;
            }
            // The object stores the bytes of the file as they are, not the decoded image.
            o.picture = f.readAll();
            o.rect = {2, 2, 20, 20};
            break;
        }
        case ObjectType::Barcode:
            o.rect = {2, 2, 50, 15};
            o.text = QStringLiteral("[条形码]");
            o.fontSize = 8;
            break;
        case ObjectType::QrCode:
            o.rect = {2, 2, 20, 20};
            o.text = QStringLiteral("[条形码]");
            break;
    }
    // A negative index in the returned reference means that the object was not inserted.
    return doc_.insertObject(band, o).index >= 0;
}

// Replaces the picture of an existing object and leaves its position and size alone. Returns false
// when the object is gone, the path is empty, or the file is too big or no image; the last two
// also show a message.
bool ReportDesigner::loadPicture(ObjectRef ref, const QString& path) {
    const ReportObject* current = doc_.object(ref);
    if (!current || path.isEmpty())
        return false;
    QFile f(path);
    if (f.size() > kMaxPictureBytes) {
        message(QStringLiteral("图片文件太大（超过4MB），不能插入"));
        return false;
    }
    // A file that cannot be opened gives empty bytes, which do not decode either, so both failures
    // share the message below.
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    if (QImage::fromData(bytes).isNull()) {
        message(QStringLiteral("文件[%1]不是可用的图片").arg(QFileInfo(path).fileName()));
        return false;
    }
    ReportObject o = *current;
    o.picture = bytes;
    return doc_.setObject(ref, o);
}

// Opens the text editor on the object's text, called by the canvas and by the panel's button. Only
// an accepted dialog changes the document; a reference to no object does nothing.
void ReportDesigner::editText(ObjectRef ref) {
    const ReportObject* current = doc_.object(ref);
    if (!current)
        return;
    TextEditorDialog editor(current->text, hooks_.editorButtons, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    ReportObject o = *doc_.object(ref);
    o.text = editor.text();
    doc_.setObject(ref, o);
}

void ReportDesigner::pageOptions() {
    // The dialog gets message() as its reporter, so what it has to say takes the same way as the
    // designer's own messages.
    PageOptionsDialog dialog(
        doc_.tpl().page, [this](const QString& m) { message(m); }, this);
    if (dialog.exec() == QDialog::Accepted)
        doc_.setPage(dialog.page());
}

// Goes through the spin box rather than the canvas, so its limits apply and the number shown
// agrees with the zoom used.
void ReportDesigner::setZoomPercent(int percent) {
    zoom_->setValue(percent);
}

// Rebuilds the whole tree and marks the row of the current selection. Band 1 with two objects
// gives the rows (1, -1), (1, 0) and (1, 1) as band and object index.
void ReportDesigner::refreshList() {
    listing_ = true;
    objectList_->clear();
    const Template& t = doc_.tpl();
    QTreeWidgetItem* current = nullptr;
    for (int b = 0; b < t.bands.size(); ++b) {
        auto* bandItem = new QTreeWidgetItem(objectList_);
        bandItem->setText(
            0, DesignDocument::describe(t.bands[b].type) + QStringLiteral(": ") + t.bands[b].name);
        bandItem->setData(0, kBandRole, b);
        bandItem->setData(0, kObjectRole, -1);
        if (doc_.selectedBand() == b && doc_.selection().isEmpty())
            current = bandItem;
        for (int i = 0; i < t.bands[b].objects.size(); ++i) {
            const ReportObject& o = t.bands[b].objects[i];
            auto* item = new QTreeWidgetItem(bandItem);
            item->setText(0, o.name + QStringLiteral(" (") + DesignDocument::describe(o.type) +
                                 QLatin1Char(')'));
            item->setData(0, kBandRole, b);
            item->setData(0, kObjectRole, i);
            // A tree has one current row, so of several selected objects the first is marked.
            if (!doc_.selection().isEmpty() && doc_.selection().first() == ObjectRef{b, i})
                current = item;
        }
    }
    objectList_->expandAll();
    // Must happen while listing_ is still true, or marking the row would select it in the
    // document, which would refresh the tree again.
    if (current)
        objectList_->setCurrentItem(current);
    listing_ = false;
}

// Chooses the panel by what is selected: one object gets its properties, several only a count, a
// band its own panel, and nothing at all a summary of the page. Objects are tested before the
// band.
void ReportDesigner::refreshProperties() {
    QWidget* panel = nullptr;
    if (doc_.selection().size() == 1)
        panel = objectPanel(doc_.selection().first());
    else if (doc_.selection().size() > 1)
        panel = new QLabel(QStringLiteral("已选择%1个对象").arg(doc_.selection().size()));
    else if (doc_.selectedBand() >= 0)
        panel = bandPanel(doc_.selectedBand());
    else {
        panel = new QWidget;
        auto* l = new QVBoxLayout(panel);
        const PageSetup& p = doc_.tpl().page;
        l->addWidget(new QLabel(
            QStringLiteral("页面 %1 × %2 mm，%3栏\n固定打印 %4，固定行数 %5，数据行高 %6")
                .arg(p.size().width())
                .arg(p.size().height())
                .arg(p.columnCount())
                .arg(p.values.fixedPrint ? QStringLiteral("是") : QStringLiteral("否"))
                .arg(p.values.fixedRows)
                .arg(p.values.dataRowHeight)));
        auto* b = new QPushButton(QStringLiteral("页面设置..."));
        connect(b, &QPushButton::clicked, this, &ReportDesigner::pageOptions);
        l->addWidget(b);
        l->addStretch();
    }
    // The old panel may be the sender of the edit that led here.
    if (QWidget* old = properties_->takeWidget())
        old->deleteLater();
    // A scroll area deletes the widget it still holds at once when given another. That is why the
    // old panel was taken out first and left to deleteLater().
    properties_->setWidget(panel);
}

// Builds the editor for one object; the reference must be valid, as it is used unchecked. The copy
// o only supplies the starting values. The panel has no parent yet and belongs to the scroll area
// once refreshProperties() sets it.
QWidget* ReportDesigner::objectPanel(ObjectRef ref) {
    const ReportObject o = *doc_.object(ref);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("ObjectPanel"));
    auto* form = new QFormLayout(panel);
    // Every edit changes a copy of the object and hands it to the document as one command.
    auto change = [this, ref](auto edit) {
        // The returned function takes whatever the signal carries, be it text, number or flag, and
        // passes it to edit. It looks the object up at each call, because starting from the old
        // copy o would undo edits made since the panel was built.
        return [this, ref, edit](auto... value) {
            const ReportObject* cur = doc_.object(ref);
            if (!cur)
                return;
            ReportObject copy = *cur;
            edit(copy, value...);
            doc_.setObject(ref, copy);
        };
    };
    auto line = [&](const char* name, const QString& label, const QString& value, auto edit) {
        auto* w = new QLineEdit(value);
        w->setObjectName(QLatin1String(name));
        // This signal carries no text, so the field is read when it fires, on Enter or when the
        // focus leaves. The helpers here capture by reference and serve only while the panel is
        // built; what they connect holds copies.
        connect(w, &QLineEdit::editingFinished, this,
                [w, apply = change(edit)] { apply(w->text()); });
        form->addRow(label, w);
        return w;
    };
    auto number = [&](const char* name, const QString& label, double value, auto edit,
                      double min = -1000, double max = 2000) {
        auto* w = mmBox(value, min, max);
        w->setObjectName(QLatin1String(name));
        // Connected only after the value is set, so building the panel makes no edit. The same
        // order holds for the check boxes and combo boxes below.
        connect(w, &QDoubleSpinBox::valueChanged, this, change(edit));
        form->addRow(label, w);
        return w;
    };
    auto check = [&](const char* name, const QString& label, bool value, auto edit) {
        auto* w = new QCheckBox(label);
        w->setObjectName(QLatin1String(name));
        w->setChecked(value);
        connect(w, &QCheckBox::toggled, this, change(edit));
        form->addRow(w);
        return w;
    };
    auto choice = [&](const char* name, const QString& label, const QStringList& items, int index,
                      auto edit) {
        auto* w = new QComboBox;
        w->setObjectName(QLatin1String(name));
        w->addItems(items);
        w->setCurrentIndex(index);
        connect(w, &QComboBox::currentIndexChanged, this, change(edit));
        form->addRow(label, w);
        return w;
    };

    form->addRow(new QLabel(DesignDocument::describe(o.type)));
    line("Name", QStringLiteral("名称"), o.name, [](ReportObject& r, QString v) { r.name = v; });
    // Moving keeps the size: an object at 2 mm and 30 mm wide that goes to 5 mm is still 30 mm
    // wide, where setLeft() would shrink it to 27.
    number("Left", QStringLiteral("左 (mm)"), o.rect.left(),
           [](ReportObject& r, double v) { r.rect.moveLeft(v); });
    number("Top", QStringLiteral("上 (mm)"), o.rect.top(),
           [](ReportObject& r, double v) { r.rect.moveTop(v); });
    // Width and height start at 0 instead of the usual -1000. Zero must stay possible, since a
    // horizontal line has no height.
    number(
        "Width", QStringLiteral("宽 (mm)"), o.rect.width(),
        [](ReportObject& r, double v) { r.rect.setWidth(v); }, 0);
    number(
        "Height", QStringLiteral("高 (mm)"), o.rect.height(),
        [](ReportObject& r, double v) { r.rect.setHeight(v); }, 0);
    const bool hasText =
        o.type == ObjectType::Text || o.type == ObjectType::Barcode || o.type == ObjectType::QrCode;
    if (hasText) {
        auto* text = line("Text", QStringLiteral("文本"), o.text,
                          [](ReportObject& r, QString v) { r.text = v; });
        auto* more = new QPushButton(QStringLiteral("编辑文本..."));
        more->setObjectName(QStringLiteral("EditText"));
        connect(more, &QPushButton::clicked, this, [this, ref] { editText(ref); });
        Q_UNUSED(text);
        form->addRow(QString(), more);
    }
    if (o.type == ObjectType::Text || o.type == ObjectType::Barcode) {
        auto* font = new QFontComboBox;
        font->setObjectName(QStringLiteral("Font"));
        font->setCurrentFont(QFont(o.fontFamily));
        connect(font, &QFontComboBox::currentFontChanged, this,
                change([](ReportObject& r, const QFont& f) { r.fontFamily = f.family(); }));
        form->addRow(QStringLiteral("字体"), font);
        number(
            "FontSize", QStringLiteral("字号"), o.fontSize,
            [](ReportObject& r, double v) { r.fontSize = v; }, 1, 200);
    }
    if (o.type == ObjectType::Text) {
        check("Bold", QStringLiteral("粗体"), o.bold, [](ReportObject& r, bool v) { r.bold = v; });
        check("Italic", QStringLiteral("斜体"), o.italic,
              [](ReportObject& r, bool v) { r.italic = v; });
        check("Underline", QStringLiteral("下划线"), o.underline,
              [](ReportObject& r, bool v) { r.underline = v; });
        // An alignment without a matching flag shows as left and vertically centred. Right with
        // bottom gives h = 2 and v = 2.
        int h = 0, v = 1;
        for (int i = 0; i < kHorizontal.size(); ++i)
            if (o.alignment & kHorizontal[i])
                h = i;
        for (int i = 0; i < kVertical.size(); ++i)
            if (o.alignment & kVertical[i])
                v = i;
        choice("HAlign", QStringLiteral("水平对齐"),
               {QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右"),
                QStringLiteral("两端")},
               h, [](ReportObject& r, int i) {
                   // Only the horizontal bits are replaced: right and top with entry 1 chosen
                   // becomes centred and top. The vertical box below does the same the other way
                   // round.
                   r.alignment = (r.alignment & Qt::AlignVertical_Mask) | kHorizontal.value(i);
               });
        choice("VAlign", QStringLiteral("垂直对齐"),
               {QStringLiteral("上"), QStringLiteral("中"), QStringLiteral("下")}, v,
               [](ReportObject& r, int i) {
                   r.alignment = (r.alignment & Qt::AlignHorizontal_Mask) | kVertical.value(i);
               });
        check("Wrap", QStringLiteral("自动换行"), o.wrap,
              [](ReportObject& r, bool v) { r.wrap = v; });
        line("Format", QStringLiteral("显示格式"), o.format,
             [](ReportObject& r, QString v) { r.format = v.trimmed(); });
    }
    if (o.type != ObjectType::Rect && o.type != ObjectType::Line) {
        const QList<std::pair<FrameSide, QString>> sides = {
            {FrameLeft, QStringLiteral("左框线")},
            {FrameTop, QStringLiteral("上框线")},
            {FrameRight, QStringLiteral("右框线")},
            {FrameBottom, QStringLiteral("下框线")}};
        for (const auto& [side, label] : sides) {
            // The bit value of the side makes the object name unique. The array must live until
            // check() returns, because only a pointer into it is passed.
            const QByteArray name = "Frame" + QByteArray::number(int(side));
            // Each box sets or clears its own bit in the frame and leaves the other sides alone:
            // with left and top on, clearing left keeps top.
            check(name.constData(), label, o.frame & side, [side = side](ReportObject& r, bool v) {
                r.frame = v ? (r.frame | side) : (r.frame & ~side);
            });
        }
    }
    number(
        "LineWidth", QStringLiteral("线宽 (mm)"), o.lineWidth,
        [](ReportObject& r, double v) { r.lineWidth = v; }, 0, 10);
    // Text that is no colour leaves the old one in place. Both names and the #rrggbb form are
    // understood by QColor.
    line("Color", QStringLiteral("颜色"), o.color.name(), [](ReportObject& r, QString v) {
        if (QColor c(v.trimmed()); c.isValid())
            r.color = c;
    });
    // No fill is stored as an invalid colour and shown as an empty field, so emptying the field
    // removes the fill.
    line("Fill", QStringLiteral("填充色"), o.fill.isValid() ? o.fill.name() : QString(),
         [](ReportObject& r, QString v) {
             r.fill = v.trimmed().isEmpty() ? QColor() : QColor(v.trimmed());
         });
    if (o.type == ObjectType::Barcode) {
        const QStringList names = barcodeSymbologies();
        // A symbology that is not in the list shows as the first entry, but the object keeps its
        // own until the user picks another.
        choice("Symbology", QStringLiteral("条码类型"), names,
               std::max(0, int(names.indexOf(o.symbology))),
               [names](ReportObject& r, int i) { r.symbology = names.value(i, r.symbology); });
        check("ShowText", QStringLiteral("显示文本"), o.showText,
              [](ReportObject& r, bool v) { r.showText = v; });
        // The angle is a multiple of 90 and the index is the quotient: 270 shows entry 3, and
        // choosing entry 3 stores 270.
        choice("Rotation", QStringLiteral("旋转"),
               {QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"),
                QStringLiteral("270")},
               o.rotation / 90, [](ReportObject& r, int i) { r.rotation = i * 90; });
    }
    if (o.type == ObjectType::QrCode) {
        auto* version = new QSpinBox;
        version->setObjectName(QStringLiteral("QrVersion"));
        // 0 is the lowest value and appears as the special text for automatic; 1 to 40 are the
        // sizes a QR code can have.
        version->setRange(0, 40);
        version->setSpecialValueText(QStringLiteral("自动"));
        version->setValue(o.qrVersion);
        connect(version, &QSpinBox::valueChanged, this,
                change([](ReportObject& r, int v) { r.qrVersion = v; }));
        form->addRow(QStringLiteral("版本"), version);
        // The index itself is stored, 0 for automatic and 1 to 4 for L to H. The clamp keeps a
        // stored level outside that range from leaving the box without an entry.
        choice("QrEcc", QStringLiteral("纠错级别"),
               {QStringLiteral("自动"), QStringLiteral("L"), QStringLiteral("M"),
                QStringLiteral("Q"), QStringLiteral("H")},
               std::clamp(o.qrEccLevel, 0, 4), [](ReportObject& r, int i) { r.qrEccLevel = i; });
    }
    if (o.type == ObjectType::Picture) {
        auto* load = new QPushButton(QStringLiteral("载入图片..."));
        load->setObjectName(QStringLiteral("LoadPicture"));
        connect(load, &QPushButton::clicked, this, [this, ref] {
            // A cancelled choice gives an empty path, which loadPicture() turns down without a
            // message.
            if (hooks_.pictureFile)
                loadPicture(ref, hooks_.pictureFile());
        });
        form->addRow(QStringLiteral("图片"), load);
    }
    // Trimmed, so a field holding only blanks counts as empty.
    line("HideWhenEmpty", QStringLiteral("为空时隐藏"), o.hideWhenEmpty,
         [](ReportObject& r, QString v) { r.hideWhenEmpty = v.trimmed(); });
    check("Cross", QStringLiteral("横向重复"), o.cross,
          [](ReportObject& r, bool v) { r.cross = v; });
    return panel;
}

// The counterpart of objectPanel() for a band, with the same pattern of copy, edit and hand back.
// The index must be valid when the panel is built.
QWidget* ReportDesigner::bandPanel(int index) {
    const Band b = doc_.tpl().bands[index];
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("BandPanel"));
    auto* form = new QFormLayout(panel);
    auto change = [this, index](auto edit) {
        return [this, index, edit](auto... value) {
            // Guards against an index past the end when there are fewer bands than at the time the
            // panel was built.
            if (index >= doc_.tpl().bands.size())
                return;
            Band copy = doc_.tpl().bands[index];
            edit(copy, value...);
            doc_.setBand(index, copy);
        };
    };
    auto line = [&](const char* name, const QString& label, const QString& value, auto edit) {
        auto* w = new QLineEdit(value);
        w->setObjectName(QLatin1String(name));
        // All text fields of a band are trimmed here, whereas the object panel keeps names and
        // texts as typed.
        connect(w, &QLineEdit::editingFinished, this,
                [w, apply = change(edit)] { apply(w->text().trimmed()); });
        form->addRow(label, w);
    };
    auto number = [&](const char* name, const QString& label, double value, auto edit) {
        // Band sizes cannot be negative, unlike the positions of objects, so the range starts at
        // 0.
        auto* w = mmBox(value, 0, 2000);
        w->setObjectName(QLatin1String(name));
        connect(w, &QDoubleSpinBox::valueChanged, this, change(edit));
        form->addRow(label, w);
    };
    form->addRow(new QLabel(DesignDocument::describe(b.type) + QStringLiteral("栏")));
    line("BandName", QStringLiteral("名称"), b.name, [](Band& r, QString v) { r.name = v; });
    number("BandHeight", QStringLiteral("高度 (mm)"), b.height,
           [](Band& r, double v) { r.height = v; });
    line("Dataset", QStringLiteral("数据集"), b.dataset, [](Band& r, QString v) { r.dataset = v; });
    line("CrossDataset", QStringLiteral("横向数据集"), b.crossDataset,
         [](Band& r, QString v) { r.crossDataset = v; });
    number("CrossWidth", QStringLiteral("横向间隔 (mm)"), b.crossWidth,
           [](Band& r, double v) { r.crossWidth = v; });
    auto* columns = new QCheckBox(QStringLiteral("按页面分栏排列"));
    columns->setObjectName(QStringLiteral("PageColumns"));
    columns->setChecked(b.pageColumns);
    connect(columns, &QCheckBox::toggled, this, change([](Band& r, bool v) { r.pageColumns = v; }));
    form->addRow(columns);
    line("Condition", QStringLiteral("分组条件"), b.condition,
         [](Band& r, QString v) { r.condition = v; });
    line("HeightVariable", QStringLiteral("高度变量"), b.heightVariable,
         [](Band& r, QString v) { r.heightVariable = v; });
    auto* remove = new QPushButton(QStringLiteral("删除栏"));
    remove->setObjectName(QStringLiteral("RemoveBand"));
    // Removing the band makes the document's signal replace this panel while its button is still
    // handling the click. The button survives that because the old panel is deleted later, from
    // the event loop.
    connect(remove, &QPushButton::clicked, this, [this, index] { doc_.removeBand(index); });
    form->addRow(remove);
    return panel;
}

}  // namespace quillon::report
