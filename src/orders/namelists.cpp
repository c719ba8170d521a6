/*
 * Maintains the lists of colour and size names, each in its own table sorted by Code, and shows
 * one of them in a list box with a context menu. ColourSizeNames does the database work for the
 * chosen kind; NameListBox creates one for each operation and runs it through guarded(). After
 * adding or removing, the box reads the table again, whereas a dragged order stays on screen until
 * it is saved. The connection and ui_ must be set before the menu actions are used, since those
 * dereference both.
 */
#include "orders/namelists.h"

#include <QAction>
#include <QMenu>

#include "platform/core/error.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

namespace {
// Serialise the writers of each master (SQLite's write lock already does).
constexpr qint64 kColourNamesKey = 0x434f4c52;  // "COLR"
constexpr qint64 kSizeNamesKey = 0x43484d41;    // "CHMA"
}  // namespace

// The limit is in GBK bytes: 40 bytes are the 20 Chinese characters the message speaks of.
NameRule declaredLengthRule(NameKind kind) {
    const QString what =
        kind == NameKind::Colour ? QStringLiteral("颜色名称") : QStringLiteral("尺码名称");
    return {40, QStringLiteral("[%1]不能大于20个汉字").arg(what),
            QStringLiteral("[%1]已经存在").arg(what)};
}

// A table name cannot be a bound parameter, so it is formatted into the SQL from these two
// constants; the names themselves are bound.
QString ColourSizeNames::table() const {
    return kind_ == NameKind::Colour ? QStringLiteral("COLOR") : QStringLiteral("CHIMA");
}

QStringList ColourSizeNames::list() {
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT FullName FROM %1 ORDER BY Code").arg(table()));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, QStringLiteral("FullName")).trimmed();
    return out;
}

// Returns the refusal to show, or empty text both on success and when there was nothing to add.
// The length is checked on the text as typed, so surrounding blanks count towards the limit.
QString ColourSizeNames::add(const QString& typed, const NameRule& rule) {
    if (typed.isEmpty())
        return {};
    if (gbk::byteLength(typed) > rule.maxBytes)
        return rule.tooLong;
    // Sizes are stored in upper case, so "xl" meets an existing "XL" in the duplicate check;
    // colours keep their case.
    QString name = typed.trimmed();
    if (kind_ == NameKind::Size)
        name = name.toUpper();
    if (name.isEmpty())
        return {};
    db::Transaction tx(conn_);
    // Two desktops adding one name at once: the second finds the first's row.
    conn_.lockKey(kind_ == NameKind::Size ? kSizeNamesKey : kColourNamesKey);
    if (conn_.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE FullName = ?").arg(table()), {name})
            .isValid())
        return rule.exists;
    // The new name sorts last: with codes 0 to 4 it gets 5. On an empty table the aggregate still
    // returns one row, and COALESCE makes the first code 1.
    conn_.exec(QStringLiteral("INSERT INTO %1 (Code, FullName) "
                              "SELECT COALESCE(MAX(Code), 0) + 1, ? FROM %1")
                   .arg(table()),
               {name});
    tx.commit();
    return {};
}

// The remaining codes are not closed up, because only their order matters. A name that is already
// gone deletes nothing and raises no error.
void ColourSizeNames::remove(const QString& name) {
    conn_.exec(QStringLiteral("DELETE FROM %1 WHERE FullName = ?").arg(table()), {name});
}

// Codes restart at 0 in list order, all in one transaction so that a half-written order is never
// committed. A name missing from the list, such as one added on another desktop since the last
// reload, keeps its old code and may share it.
void ColourSizeNames::saveOrder(const QStringList& names) {
    db::Transaction tx(conn_);
    for (int i = 0; i < names.size(); ++i)
        conn_.exec(QStringLiteral("UPDATE %1 SET Code = ? WHERE FullName = ?").arg(table()),
                   {i, names[i]});
    tx.commit();
}

NameListBox::NameListBox(QWidget* parent, const char* name, NameKind kind, NameRule rule,
                         bool sortable)
    : QListWidget(parent), kind_(kind), rule_(std::move(rule)) {
    setObjectName(QLatin1String(name));
    const bool colour = kind == NameKind::Colour;
    setToolTip(colour ? QStringLiteral("单击右键，编辑颜色！")
                      : QStringLiteral("单击右键，编辑尺码！"));
    if (sortable) {
        // Only entries of this list move; the order is stored by "保存排序".
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
    }
    // With this policy Qt builds the context menu from the widget's own actions, in the order they
    // are added.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* add = new QAction(colour ? QStringLiteral("添加颜色") : QStringLiteral("添加尺码"), this);
    auto* del = new QAction(colour ? QStringLiteral("删除颜色") : QStringLiteral("删除尺码"), this);
    connect(add, &QAction::triggered, this, &NameListBox::addName);
    connect(del, &QAction::triggered, this, &NameListBox::removeName);
    addActions({add, del});
    if (sortable) {
        auto* sep = new QAction(this);
        sep->setSeparator(true);
        auto* save = new QAction(QStringLiteral("保存排序"), this);
        connect(save, &QAction::triggered, this, &NameListBox::saveOrder);
        addActions({sep, save});
    }
}

QStringList NameListBox::names() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << item(i)->text();
    return out;
}

void NameListBox::guarded(const std::function<void()>& action) {
    kit::guarded(action, *ui_);
}

// Does nothing until a connection is set. The box is cleared before the query runs, so a failed
// query leaves it empty; otherwise the first name becomes current, whatever was selected before.
void NameListBox::reload() {
    if (!conn_)
        return;
    guarded([this] {
        clear();
        addItems(ColourSizeNames(*conn_, kind_).list());
        if (count() > 0)
            setCurrentRow(0);
    });
}

void NameListBox::addName() {
    const std::optional<QString> typed =
        ui_->inputText(QStringLiteral("提示"),
                       kind_ == NameKind::Colour ? QStringLiteral("请输入【颜色名称】          ")
                                                 : QStringLiteral("请输入【尺码名称】          "),
                       {}, false);
    if (!typed || typed->isEmpty())
        return;
    guarded([&] {
        const QString refusal = ColourSizeNames(*conn_, kind_).add(*typed, rule_);
        if (!refusal.isEmpty()) {
            kit::prompt(refusal, *ui_);
            return;
        }
    });
    // The return after a refusal leaves only the lambda, so the list is reloaded then too and
    // shows a name another desktop has just added.
    reload();
}

void NameListBox::removeName() {
    if (!currentItem())
        return;
    guarded([this] { ColourSizeNames(*conn_, kind_).remove(currentItem()->text()); });
    reload();
}

// No reload is needed, as the box already shows the order being stored.
void NameListBox::saveOrder() {
    guarded([this] { ColourSizeNames(*conn_, kind_).saveOrder(names()); });
}

}  // namespace quillon
