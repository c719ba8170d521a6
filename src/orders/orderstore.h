#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "orders/ordermatrix.h"
#include "platform/core/error.h"

namespace quillon {

namespace db {
class Connection;
}
struct LogAuthor;

// A save refused before anything was written; `field` is the control to put the focus on.
class OrderRefusal : public Error {
public:
    OrderRefusal(const QString& message, QString field = {}, bool selectAll = false,
                 ErrorKind kind = ErrorKind::Refused)
        : Error(kind, message), field(std::move(field)), selectAll(selectAll) {}
    QString field;
    bool selectAll;
};

// The header fields of the order form, as typed (texts untrimmed where the rules say so).
struct OrderFields {
    QString number;         // DDH: a new order's number; modify: the new number, empty = keep
    QString style;          // KH
    QString pattern;        // ZYBH zhiyang
    QString customerStyle;  // KHKH kekuan
    QString customer;       // KHMC kehu
    QString fabric;         // BZ buzhong
    QString quantity;       // DDS dingdanshu
    QString description;    // KS kuanshi
    QString remark;         // BeiZhu beizhu
    QString group;          // SCZB zubie
    QString price;          // CPDJ CBDJ
    QString cycle;          // SCZQ scriqi
    QDate received, ordered, finished, shipping;  // SDRQ LDRQ WCRQ CHRQ
    bool stopped = false;                         // CheckBox2 Stop
    QString head;  // DDTM: the head field; empty = automatic (new) or keep (modify)
};

// An order as stored, for the modify form.
struct StoredOrder {
    OrderFields fields;  // number = the stored number
    QString head;
    QList<MatrixDetailRow> detail;  // rows with positions only
};

// What a save writes beside the header.
struct OrderSaveOptions {
    std::optional<QList<MatrixDetailRow>> detail;  // the matrix, when it is shown
    bool withOutsourcing = false;                  // W<head> as well
    QString user;                                  // CaoZuoYuan
};

// The order form's rules over the database: lists, loading, and the two saves, each one
// transaction under the locks of the heads and the order.
class OrderStore {
public:
    explicit OrderStore(db::Connection& conn) : conn_(conn) {}

    QStringList styles();       // not beginning with "_", by name
    QString newestStyle();      // the one with the largest KuanHao.Code, not "_"
    QStringList departments();  // names
    std::optional<StoredOrder> load(const QString& number);

    // Checks the texts against their columns: GBK bytes, numbers, the price as a decimal.
    void checkFields(const OrderFields& f);
    // The checks of a new order before its transaction (1-4 and the fields).
    void checkNew(const OrderFields& f);
    // Creates the order: head, row, detail, tables, counter in one transaction; then the log
    // row. Returns the head. OrderHeadError or OrderRefusal: nothing written.
    QString create(const OrderFields& f, const OrderSaveOptions& options, const LogAuthor& author);

    // The checks of a modification; returns the confirmation text ("" when neither the number
    // nor the head changes, so no question).
    QString checkModify(const QString& oldNumber, const OrderFields& f);
    // Saves the modification in one transaction and returns the result text. An order that no
    // longer exists throws OrderRefusal "无效的订单号".
    QString modify(const QString& oldNumber, const OrderFields& f, const OrderSaveOptions& options,
                   const LogAuthor& author);

private:
    bool numberExists(const QString& number);
    bool styleHasProcesses(const QString& style);
    QVariantList headerValues(const OrderFields& f, const OrderSaveOptions& options);
    void writeDetail(const QString& number, const QList<MatrixDetailRow>& rows);

    db::Connection& conn_;
};

}  // namespace quillon
