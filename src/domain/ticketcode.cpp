#include "domain/ticketcode.h"

#include <limits>

#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace {

constexpr qint64 kSuffixScale = 100000000;  // eight suffix digits
constexpr int kBundleScale = 100000;        // five bundle digits
constexpr int kLegacyScale = 10000000;      // seven digits after the legacy "1"

QString invalidOrderMessage() {
    return QStringLiteral("条码订单号无效");
}

// The table-name rule (^[1-9][0-9]{3,7}$) for a number's own decimal text, without building
// the text: parsing runs on every scan.
bool isBarCodeHead(qint64 head) {
    return head >= 1000 && head <= 99999999;
}

void requireRange(int value, int max, const char* what) {
    if (value < 1 || value > max)
        throw TicketCodeError(QStringLiteral("%1【%2】超出1到%3,不能生成条码")
                                  .arg(QString::fromUtf8(what))
                                  .arg(value)
                                  .arg(max));
}

QString composeCode(qint64 head, int process, int bundleField) {
    // The table-name rule itself: a code is only ever printed for a head that names tables.
    const QString headText = QString::number(head);
    if (!db::isValidOrderHead(headText))
        throw TicketCodeError(
            QStringLiteral("订单条码【%1】不是有效的条码头,不能生成条码").arg(head));
    return headText + QStringLiteral("%1%2")
                          .arg(process + 500, 3, 10, QLatin1Char('0'))
                          .arg(bundleField, 5, 10, QLatin1Char('0'));
}

}  // namespace

QString composeBundleSuffix(int process, int bundle) {
    requireRange(process, kMaxTicketProcess, "工序号");
    requireRange(bundle, kMaxTicketBundle, "扎号");
    return QString::number(bundleSuffixNumber(process, bundle));
}

qint64 bundleSuffixNumber(int process, int bundle) {
    return qint64(process + 500) * kBundleScale + bundle;
}

QString composeTicketCode(qint64 head, int process, int bundle) {
    requireRange(process, kMaxTicketProcess, "工序号");
    requireRange(bundle, kMaxTicketBundle, "扎号");
    return composeCode(head, process, bundle);
}

QString composeWholeLayCode(qint64 head, int process, int lay) {
    requireRange(process, kMaxTicketProcess, "工序号");
    requireRange(lay, kMaxTicketLay, "床号");
    return composeCode(head, process, kWholeLayBase + lay);
}

std::optional<int> typedTicketNumber(QStringView typed, int maxDigits) {
    const QStringView text = typed.trimmed();
    if (text.isEmpty() || text.size() > maxDigits || maxDigits > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

TicketCode parseTicketCode(QStringView scanned) {
    const QStringView text = scanned.trimmed();
    if (text.size() < kTicketCodeMinLength || text.size() > kTicketCodeMaxLength)
        throw TicketCodeError(QStringLiteral("条码应为%1到%2位数字")
                                  .arg(kTicketCodeMinLength)
                                  .arg(kTicketCodeMaxLength));
    // At most 16 digits: the value stays far below the 64-bit limit, so no overflow check.
    qint64 value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            throw TicketCodeError(QStringLiteral("条码只能由数字组成"));
        value = value * 10 + (u - u'0');
    }

    TicketCode code;
    code.value = value;
    code.head = value / kSuffixScale;
    // Leading zeros leave fewer than 12 significant digits and so a head no order has.
    if (!isBarCodeHead(code.head))
        throw TicketCodeError(invalidOrderMessage());
    code.tiaoMa = int(value % kSuffixScale);
    if (code.tiaoMa / kLegacyScale == 1) {
        code.legacy = true;
        return code;
    }
    code.process = code.tiaoMa / kBundleScale - 500;
    code.bundle = code.tiaoMa % kBundleScale;
    code.wholeLay = code.bundle >= kWholeLayBase;
    return code;
}

void decodeLegacy(TicketCode& code, const QString& order, const QVariant& processCount) {
    if (!code.legacy)
        return;
    bool ok = false;
    const qint64 p = processCount.isNull() ? 0 : processCount.toLongLong(&ok);
    if (!ok || p <= 0)
        throw TicketCodeError(QStringLiteral("订单【%1】未设工序数,不能识别旧条码").arg(order));
    const qint64 n = code.tiaoMa % kLegacyScale;
    qint64 bundle = n / p;
    qint64 process = n - p * bundle;
    // Process P leaves no remainder: N = bundle × P + P.
    if (process == 0) {
        process = p;
        --bundle;
    }
    // A count beyond the seven digits leaves bundle 0 or -1: no bundle has it, so the
    // capture's bundle look-up refuses the code.
    code.process = int(qMin<qint64>(process, std::numeric_limits<int>::max()));
    code.bundle = int(bundle);
}

std::optional<TicketOrder> findTicketOrder(db::Connection& conn, qint64 head) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT DingDanHao, KuanHao, GongXuLiang FROM DINGDAN WHERE TiaoMaHead = ?"),
        {head});
    if (rows.isEmpty())
        return std::nullopt;
    return TicketOrder{rows.text(0, QStringLiteral("DingDanHao")).trimmed(),
                       rows.text(0, QStringLiteral("KuanHao")).trimmed(),
                       rows.value(0, QStringLiteral("GongXuLiang"))};
}

ScannedTicket readTicketCode(db::Connection& conn, QStringView scanned) {
    ScannedTicket ticket{parseTicketCode(scanned), {}};
    auto order = findTicketOrder(conn, ticket.code.head);
    if (!order)
        throw TicketCodeError(invalidOrderMessage());
    ticket.order = std::move(*order);
    decodeLegacy(ticket.code, ticket.order.order, ticket.order.processCount);
    return ticket;
}

}  // namespace quillon
