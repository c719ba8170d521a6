#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>

namespace quillon {

namespace db {
class Connection;
}
class Ui;

// The colour master COLOR or the size master CHIMA.
enum class NameKind { Colour, Size };

// How long a new name may be, and the messages of a refusal; forms differ.
struct NameRule {
    int maxBytes;     // GBK bytes of the name as typed
    QString tooLong;  // shown when longer
    QString exists;   // shown when the trimmed name is in the table
};
// The order form's and the matrix cutting sheet's rule: the declared 40 bytes of FullName.
NameRule declaredLengthRule(NameKind kind);

// The colour and size masters: names in Code order.
class ColourSizeNames {
public:
    ColourSizeNames(db::Connection& conn, NameKind kind) : conn_(conn), kind_(kind) {}

    QStringList list();
    // Adds a name after the largest Code (a size upper-cased); returns the refusal, or empty.
    QString add(const QString& typed, const NameRule& rule);
    void remove(const QString& name);
    // Code := the position (from 0) of each name, top to bottom.
    void saveOrder(const QStringList& names);

private:
    QString table() const;
    db::Connection& conn_;
    NameKind kind_;
};

// A colour or size list with its pop-up ("添加…", "删除…" and, where sortable, "保存排序")
// and, where sortable, drag sorting within the list.
class NameListBox : public QListWidget {
    Q_OBJECT
public:
    NameListBox(QWidget* parent, const char* name, NameKind kind, NameRule rule, bool sortable);
    // The connection and prompts it works with; set before reload().
    void attach(db::Connection* conn, Ui* ui) {
        conn_ = conn;
        ui_ = ui;
    }
    NameKind kind() const { return kind_; }
    // Reads the master again and selects the first entry.
    void reload();
    QStringList names() const;

    void addName();
    void removeName();
    void saveOrder();

private:
    void guarded(const std::function<void()>& action);
    db::Connection* conn_ = nullptr;
    Ui* ui_ = nullptr;
    NameKind kind_;
    NameRule rule_;
};

}  // namespace quillon
