#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "platform/core/error.h"

namespace quillon {

namespace db {
class Connection;
}
struct LogAuthor;

// Approving and revoking orders (WanCheng), and the lists of the approval window.
class OrderApproval {
public:
    OrderApproval(db::Connection& conn, QDate workingDate) : conn_(conn), day_(workingDate) {}

    // Orders (approved or not) by number, ordinary ones first; `recent`: order date within 90
    // days either side of the working date, both ends included.
    QStringList orders(bool approved, bool recent);
    // The styles of such orders, one entry each, ordinary ones first.
    QStringList styles(bool approved, bool recent);
    // A style's orders, approved or not, without a period.
    QStringList ordersOfStyle(const QString& style, bool approved);
    // Sets WanCheng and HeDingRiQi in one transaction under the order's lock, with its log row.
    // An order that is gone throws Error "无效的订单号".
    void setApproved(const QString& order, bool approved, const QString& styleShown,
                     const LogAuthor& author);

private:
    QString period(bool recent, QVariantList& params) const;
    db::Connection& conn_;
    QDate day_;
};

// What the deletion asks before it deletes.
struct DeletionCheck {
    QString order;  // as stored
    QString head;
    bool cut = false;       // C<head> has a row
    bool captured = false;  // T<head> has a row
    // The first question, empty when there is none.
    QString firstQuestion() const;
};

// Deleting an order with its detail, lays, bills and tables.
class OrderDeletion {
public:
    explicit OrderDeletion(db::Connection& conn) : conn_(conn) {}

    // "订单号不能为空" / "无效的订单号" as Error; else what the questions depend on, read without
    // relying on errors (a missing table is neither cut nor captured).
    DeletionCheck check(const QString& order);
    // One transaction under the order's lock: the row, detail, lays, the three tables (only for
    // a valid stored head), WF_Bill rows (when that table exists) and the log row. Any failure
    // rolls it all back and throws Error "删除不成功".
    void remove(const QString& order, const QString& styleShown, const LogAuthor& author);
    // The order's lays from FCut by lay number: "1,2,3" and their global numbers.
    QPair<QString, QString> lays(const QString& order);

private:
    bool hasRows(const QString& table);
    db::Connection& conn_;
};

}  // namespace quillon
