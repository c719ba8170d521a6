/*
 * Reads, saves, splits and deletes styles, whose header, process rows, picture row and size ratios
 * sit in separate tables tied together by the style name. The saving methods validate the whole
 * draft first and then write everything, the log entry included, in one transaction, so a refusal
 * or a failure is reported as a StyleOutcome with nothing committed. When rates change on a style
 * with several orders, saveModified() first asks for a split plan; called again with it, it moves
 * the old style and the orders not ticked to a second name and writes the new rates under the old
 * one.
 */
#include "masterdata/stylestore.h"

#include <QHash>
#include <algorithm>

#include "domain/orderheads.h"
#include "domain/orders.h"
#include "masterdata/stylepictures.h"
#include "platform/core/gbk.h"
#include "platform/db/tablenames.h"
#include "shell/actionrunner.h"

namespace quillon {

// Turns the stored receiving position, counted from 1, into the process number at that place:
// position 2 of 10, 20, 30 gives 20. The list must be in GX order. Zero or a position past the end
// gives 0, meaning no receiving process.
int receivingProcess(const QList<int>& numbers, int position) {
    return position >= 1 && position <= numbers.size() ? numbers[position - 1] : 0;
}

namespace {

const QString kHeadName = QStringLiteral("款号订单");
const QString kNotSaved = QStringLiteral("保存不成功");
const QString kExists = QStringLiteral("该款号已经存在");

// The leading underscore has three effects here: a tighter limit on the name, a place after the
// ordinary styles in the list, and an order of the same name made by saveNew().
bool isInternal(const QString& name) {
    return name.startsWith(QLatin1Char('_'));
}

// Null and zero both load as an empty cell. The grid reads an empty cell as zero, so loading and
// saving again keeps the value.
QString rateText(const QVariant& v) {
    const Rate r = Rate::fromVariant(v);
    return r.isZero() ? QString() : r.toString();
}

QString decimalText(const QVariant& v) {
    const Decimal d = Decimal::fromVariant(v);
    return d.isZero() ? QString() : d.toString();
}

// A Chinese character takes two bytes in GBK, so a limit of 40 bytes reads as 40 characters or 20
// Chinese ones.
QString tooLong(const QString& label, int bytes) {
    return QStringLiteral("【%1】不能大于%2个字符/%3个汉字").arg(label).arg(bytes).arg(bytes / 2);
}

// The refusals a style name gets, new or renamed.
std::optional<StyleOutcome> checkName(const QString& name) {
    if (gbk::byteLength(name) > kStyleTextBytes)
        return StyleOutcome::refused(tooLong(QStringLiteral("款号"), kStyleTextBytes),
                                     QStringLiteral("KH"));
    // createInternalOrder() stores this name as the order number as well, so the limits of an
    // order number apply on top of those of a style name.
    if (isInternal(name) &&
        (gbk::byteLength(name) > kInternalStyleBytes || name.contains(QLatin1Char('*'))))
        return StyleOutcome::refused(
            QStringLiteral("以_开头的款号同时是订单号，不能大于20个字符/10个汉字，也不能含有*"),
            QStringLiteral("KH"));
    return std::nullopt;
}

// Multi-row inserts of this many process rows at a time (12 parameters a row).
constexpr int kInsertChunk = 50;

}  // namespace

// The texts run in the order of the day counts in list(): all, then 30, 60, 90, 180 and 365 days,
// with the stopped styles last. Change the two together.
QStringList styleFilterTexts() {
    return {QStringLiteral("列出所有款号"), QStringLiteral("最近一月款号"),
            QStringLiteral("最近二月款号"), QStringLiteral("最近三月款号"),
            QStringLiteral("最近半年款号"), QStringLiteral("最近一年款号"),
            QStringLiteral("已经停用款号")};
}

// Ordinary names come first and internal ones last, each group in plain QString order, which goes
// by character code and not by locale: "_A", "B2", "A1" becomes "A1", "B2", "_A".
void sortStyles(QList<StyleEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const StyleEntry& a, const StyleEntry& b) {
        const bool ia = isInternal(a.name), ib = isInternal(b.name);
        if (ia != ib)
            return ib;
        return a.name < b.name;
    });
}

// Returns an index into the list as given, so it holds only until the list is sorted again. An
// empty list gives -1.
int newestStyle(const QList<StyleEntry>& entries) {
    int best = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (best < 0 || entries[i].code > entries[best].code)
            best = i;
    return best;
}

// The period filters look both ways from the working date: 30 days around 15 June takes 16 May to
// 15 July, so styles dated ahead are listed too. They leave stopped styles out, while the filter
// for all styles keeps them.
QList<StyleEntry> StyleStore::list(StyleFilter filter, const QDate& workingDate) {
    static const int days[] = {0, 30, 60, 90, 180, 365};
    QString sql = QStringLiteral("SELECT KuanHao, Code FROM KuanHao");
    db::Params params;
    if (filter == StyleFilter::Stopped) {
        sql += QStringLiteral(" WHERE Stop = 1");
    } else if (filter != StyleFilter::All) {
        const int n = days[int(filter)];
        // Stop can be null, as in the header a split writes, and null counts as not stopped.
        sql += QStringLiteral(" WHERE (Stop IS NULL OR Stop = 0) AND RiQi BETWEEN ? AND ?");
        params << workingDate.addDays(-n) << workingDate.addDays(n);
    }
    const db::Rows rows = conn_.query(sql, params);
    QList<StyleEntry> out;
    out.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        out << StyleEntry{rows.text(r, QStringLiteral("KuanHao")),
                          rows.integer(r, QStringLiteral("Code"))};
    sortStyles(out);
    return out;
}

// Both tables are asked because process rows can exist without a header, and such a name is taken
// as well.
bool StyleStore::exists(const QString& name) {
    return conn_
        .scalar(QStringLiteral("SELECT 1 FROM KuanHao WHERE KuanHao = ? UNION ALL "
                               "SELECT 1 FROM STYLE WHERE KuanHao = ?"),
                {name, name})
        .isValid();
}

QList<StyleOrder> StyleStore::orders(const QString& name) {
    const db::Rows rows = conn_.query(
        QStringLiteral(
            "SELECT DingDanHao, TiaoMaHead FROM DINGDAN WHERE KuanHao = ? ORDER BY TiaoMaHead"),
        {name});
    QList<StyleOrder> out;
    for (int r = 0; r < rows.size(); ++r)
        out << StyleOrder{rows.text(r, QStringLiteral("DingDanHao")).trimmed(),
                          rows.text(r, QStringLiteral("TiaoMaHead"))};
    return out;
}

// A style counts as found when it has a header or process rows; with rows alone the header fields
// keep their defaults and only the name is set. The size ratios, picture row, orders and cut
// quantity are then added by further queries on the same name.
std::optional<LoadedStyle> StyleStore::load(const QString& name) {
    LoadedStyle s;
    const db::Rows head = conn_.query(
        QStringLiteral(
            "SELECT KuanHao, RiQi, XiuGaiRiQi, HeDing, Stop, SHGongXu, Code, KuanShi, "
            "ChengFen, BuZhong, ZhiYang, CaiJia, Remarks FROM KuanHao WHERE KuanHao = ?"),
        {name});
    // The GX order matters: the receiving mark is stored as a position in exactly this sequence.
    const db::Rows rows = conn_.query(
        QStringLiteral(
            "SELECT GX, GongXuHao, GongXuMing, JiaGe1, JiaGe2, JiaGe3, FuDongBiLi, "
            "FanGongBiLi, DYLX, QuotaGX, Remarks FROM STYLE WHERE KuanHao = ? ORDER BY GX"),
        {name});
    if (head.isEmpty() && rows.isEmpty())
        return std::nullopt;
    StyleHeader& h = s.header;
    h.name = name;
    if (!head.isEmpty()) {
        h.riQi = head.date(0, QStringLiteral("RiQi"));
        h.xiuGaiRiQi = head.date(0, QStringLiteral("XiuGaiRiQi"));
        h.heDing = head.integer(0, QStringLiteral("HeDing")) != 0;
        h.stop = head.integer(0, QStringLiteral("Stop")) == 1;
        h.shGongXu = int(head.integer(0, QStringLiteral("SHGongXu")));
        h.code = head.integer(0, QStringLiteral("Code"));
        h.kuanShi = head.text(0, QStringLiteral("KuanShi"));
        h.chengFen = head.text(0, QStringLiteral("ChengFen"));
        h.buZhong = head.text(0, QStringLiteral("BuZhong"));
        h.zhiYang = head.text(0, QStringLiteral("ZhiYang"));
        h.caiJia = decimalText(head.value(0, QStringLiteral("CaiJia")));
        h.remarks = head.text(0, QStringLiteral("Remarks"));
    }
    // Collected once, so that each row below needs a lookup and not a query of its own. The ratios
    // are keyed by process number, not by GX.
    QSet<qint64> sized;
    const db::Rows ratios = conn_.query(
        QStringLiteral("SELECT DISTINCT GongXu FROM ChiMaPrice WHERE KuanHao = ?"), {name});
    for (int r = 0; r < ratios.size(); ++r)
        sized.insert(ratios.integer(r, QStringLiteral("GongXu")));
    // The kept position names the receiving process; the reports compare by its number.
    QList<int> numbers;
    for (int r = 0; r < rows.size(); ++r)
        numbers << int(rows.integer(r, QStringLiteral("GongXuHao")));
    const int receiving = receivingProcess(numbers, h.shGongXu);
    for (int r = 0; r < rows.size(); ++r) {
        ProcessRow p;
        const qint64 no = rows.integer(r, QStringLiteral("GongXuHao"));
        p.no = QString::number(no);
        p.name = rows.text(r, QStringLiteral("GongXuMing"));
        p.rates[0] = rateText(rows.value(r, QStringLiteral("JiaGe1")));
        p.rates[1] = rateText(rows.value(r, QStringLiteral("JiaGe2")));
        p.rates[2] = rateText(rows.value(r, QStringLiteral("JiaGe3")));
        p.fuDong = decimalText(rows.value(r, QStringLiteral("FuDongBiLi")));
        p.fanGong = decimalText(rows.value(r, QStringLiteral("FanGongBiLi")));
        p.printType = rows.text(r, QStringLiteral("DYLX"));
        const qint64 quota = rows.integer(r, QStringLiteral("QuotaGX"));
        p.quota = quota ? QString::number(quota) : QString();
        p.remarks = rows.text(r, QStringLiteral("Remarks"));
        // With processes 5, 8, 12 and a stored position of 2, the second row is ticked. A position
        // outside the rows, or one whose process number is 0, ticks none.
        p.receiving = receiving != 0 && r + 1 == h.shGongXu;
        p.sizePriced = sized.contains(no);
        s.rows << p;
    }
    const db::Rows pic =
        conn_.query(QStringLiteral("SELECT FileName FROM KuanHaoPic WHERE KuanHao = ?"), {name});
    // Kept apart from the file name because a picture row may have no file name, as when
    // applySplit() found no file to copy.
    s.hasPictureRow = !pic.isEmpty();
    if (s.hasPictureRow)
        s.pictureFile = pic.text(0, QStringLiteral("FileName")).trimmed();
    s.orders = orders(name);
    QStringList heads;
    for (const StyleOrder& o : s.orders)
        heads << o.head;
    s.cutQuantity = CutQuantityOfOrders(conn_, heads);
    return s;
}

// The grid comes first, so its refusal names a cell; the header refusals after it carry the key of
// the field instead. Both saves run this before anything else, which is what allows them to call
// grid.values() later.
std::optional<StyleOutcome> StyleStore::checkDraft(const StyleDraft& draft) {
    if (const std::optional<GridRefusal> r = draft.grid.check())
        return StyleOutcome::refused(*r);
    const StyleHeader& h = draft.header;
    const std::pair<QString, const char*> texts[] = {{h.kuanShi, "KS"},
                                                     {h.chengFen, "CF"},
                                                     {h.buZhong, "BuZhong"},
                                                     {h.zhiYang, "ZYBH"},
                                                     {h.remarks, "BZ"}};
    // Parallel to texts: a field added to one needs its label at the same place in the other.
    const char* const labels[] = {"款式", "成份", "布种", "纸样编号", "整款备注"};
    for (int i = 0; i < 5; ++i)
        if (gbk::byteLength(texts[i].first.trimmed()) > kStyleTextBytes)
            return StyleOutcome::refused(tooLong(QString::fromUtf8(labels[i]), kStyleTextBytes),
                                         QString::fromLatin1(texts[i].second));
    if (!StyleGrid::decimalOf(h.caiJia))
        return StyleOutcome::refused(QStringLiteral("【裁床单价】不是有效的数字"),
                                     QStringLiteral("CCDJ"));
    return std::nullopt;
}

// Writes the rows in blocks, which bounds the parameters of one statement at 50 × 12 = 600: 120
// rows go out as 50, 50 and 20. An empty list runs no statement. Earlier rows of the name are not
// touched, so a caller that replaces them deletes them first, and a transaction around the call
// keeps the blocks together.
void StyleStore::insertProcesses(const QString& name, const QList<ProcessValues>& rows) {
    for (int start = 0; start < rows.size(); start += kInsertChunk) {
        const int end = std::min<int>(rows.size(), start + kInsertChunk);
        QString sql = QStringLiteral(
            "INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, JiaGe1, JiaGe2, JiaGe3, "
            "FuDongBiLi, FanGongBiLi, DYLX, QuotaGX, Remarks) VALUES ");
        db::Params params;
        for (int i = start; i < end; ++i) {
            const ProcessValues& v = rows[i];
            sql += i == start ? QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?)")
                              : QStringLiteral(",(?,?,?,?,?,?,?,?,?,?,?,?)");
            // The values must follow the column list above one for one, since the placeholders are
            // bound by position.
            params << name << v.gx << v.no << v.name << v.rates[0].toVariant()
                   << v.rates[1].toVariant() << v.rates[2].toVariant() << v.fuDong.toVariant()
                   << v.fanGong.toVariant() << v.printType << v.quota << v.remarks;
        }
        conn_.exec(sql, params);
    }
}

// Returns the new Code, which names the picture file. Both dates are set to the given day. Without
// withStop the Stop column is stored as null, to be filled by a later update. The caller must have
// run checkDraft(), as an unreadable cut price would be stored as zero here.
qint64 StyleStore::insertHeader(const QString& name, const StyleDraft& draft, const QDate& day,
                                const QString& user, bool withStop) {
    const StyleHeader& h = draft.header;
    return conn_.insertReturningId(
        QStringLiteral("INSERT INTO KuanHao (KuanHao, RiQi, XiuGaiRiQi, CaoZuoYuan, HeDing, Stop, "
                       "SHGongXu, KuanShi, ChengFen, BuZhong, ZhiYang, CaiJia, Remarks) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {name, day, day, user, h.heDing ? 1 : 0,
         withStop ? QVariant(h.stop ? 1 : 0) : QVariant(QMetaType(QMetaType::Int)),
         draft.grid.receivingGx(), h.kuanShi.trimmed(), h.chengFen.trimmed(), h.buZhong.trimmed(),
         h.zhiYang.trimmed(), StyleGrid::decimalOf(h.caiJia).value_or(Decimal()).toVariant(),
         h.remarks.trimmed()});
}

// Only inserts the picture row, so a caller replacing a picture deletes the old row first. Without
// a picture store it throws, which makes the caller abandon the whole save and not keep a style
// without the picture picked.
void StyleStore::storePicture(const QString& name, qint64 code, const QString& file) {
    if (!pictures_)
        throw PictureError(QStringLiteral("图片保存不成功"));
    const QString stored = pictures_->store(file, code);
    conn_.exec(QStringLiteral("INSERT INTO KuanHaoPic (KuanHao, FileName) VALUES (?, ?)"),
               {name, stored});
}

// Gives an internal style an order whose number is the style name. The head has to be issued
// first, because the order row and both calls that follow use it. It runs inside the transaction
// of saveNew(), so the order and its style are committed together.
void StyleStore::createInternalOrder(const QString& name, int processCount, const QDate& day) {
    const IssuedHead head = IssueOrderHead(conn_, QString());
    conn_.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, GongXuLiang, xiadanriqi, "
                              "TiaoMaHead) VALUES (?, ?, ?, ?, ?)"),
               {name, name, processCount, day, head.value()});
    CreatePerOrderTables(conn_, head, false);
    AdvanceHeadCounter(conn_, head);
}

// A duplicate error alone does not prove that the name was taken, since other inserts in the same
// save can raise one too; exists() confirms it before the name field is blamed. The handlers call
// this after the Transaction object has been destroyed. An empty name, meaning no rename, goes
// straight to the general message.
StyleOutcome StyleStore::failed(const QString& name, bool nameIsNew, const Error& cause) {
    // A second desktop that stored the same name first wins the unique index.
    if (nameIsNew && !name.isEmpty() && cause.kind() == ErrorKind::Duplicate && exists(name))
        return StyleOutcome::refused(kExists, QStringLiteral("KH"));
    return StyleOutcome::refused(failureShown(cause, kNotSaved));
}

// The cheap checks run from the draft to the name to the database, each returning its own refusal,
// and only then does the transaction start. The exists() test gives the friendly answer in the
// usual case; a name taken between it and the insert ends in failed().
StyleOutcome StyleStore::saveNew(const StyleDraft& draft, const SaveContext& ctx) {
    if (const std::optional<StyleOutcome> r = checkDraft(draft))
        return *r;
    const QString name = draft.name.trimmed();
    if (name.isEmpty())
        return StyleOutcome::refused(QStringLiteral("款号不能为空"), QStringLiteral("KH"));
    if (const std::optional<StyleOutcome> r = checkName(name))
        return *r;
    if (exists(name))
        return StyleOutcome::refused(kExists, QStringLiteral("KH"));
    // Checked before the transaction, so that an unusable picture is refused before any row is
    // written.
    if (draft.picture == StyleDraft::Picture::Pick) {
        try {
            StylePictures::checkFile(draft.pickedFile);
        } catch (const PictureError& e) {
            return StyleOutcome::refused(e.message());
        }
    }
    const QList<ProcessValues> values = draft.grid.values();
    try {
        db::Transaction tx(conn_);
        // The header goes first because its Code is needed to name the picture file.
        const qint64 code = insertHeader(name, draft, ctx.workingDate, ctx.author.user, true);
        insertProcesses(name, values);
        if (draft.picture == StyleDraft::Picture::Pick)
            storePicture(name, code, draft.pickedFile);
        if (isInternal(name))
            createInternalOrder(name, int(values.size()), ctx.workingDate);
        WriteOperationLog(conn_, ctx.author, kHeadName, ctx.billName, ctx.billMode,
                          QStringLiteral("款号:") + name,
                          QStringLiteral("工序总数:%1").arg(values.size()),
                          QStringLiteral("计价单位:") + ctx.unit);
        tx.commit();
    } catch (const OrderHeadError& e) {
        return StyleOutcome::refused(e.message());
    } catch (const PictureError& e) {
        return StyleOutcome::refused(e.message());
    } catch (const db::DbError& e) {
        return failed(name, true, e);
    }
    return {};
}

// Tells whether a save would alter the rates that several orders share. With one order or none the
// answer is false, as nothing has to be split. Rows are matched by process number, so moving a row
// is no change, while a different row count, an unknown number or any of the three rates differing
// is one. Names, percentages and quotas are not compared.
bool StyleStore::pricesChanged(const QString& oldName, const StyleGrid& grid) {
    const qint64 orderCount =
        conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM DINGDAN WHERE KuanHao = ?"), {oldName})
            .toLongLong();
    if (orderCount <= 1)
        return false;
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT GongXuHao, JiaGe1, JiaGe2, JiaGe3 FROM STYLE WHERE KuanHao = ?"),
        {oldName});
    if (rows.size() != grid.size())
        return true;
    QHash<qint64, std::array<Rate, 3>> stored;
    for (int r = 0; r < rows.size(); ++r)
        stored.insert(rows.integer(r, QStringLiteral("GongXuHao")),
                      {Rate::fromVariant(rows.value(r, QStringLiteral("JiaGe1"))),
                       Rate::fromVariant(rows.value(r, QStringLiteral("JiaGe2"))),
                       Rate::fromVariant(rows.value(r, QStringLiteral("JiaGe3")))});
    for (const ProcessRow& p : grid.rows()) {
        const std::optional<int> no = StyleGrid::wholeOf(p.no);
        // A row without a readable number cannot be matched and is skipped; after checkDraft()
        // there is none.
        if (!no)
            continue;
        const auto it = stored.constFind(*no);
        if (it == stored.constEnd())
            return true;
        for (int i = 0; i < 3; ++i) {
            const std::optional<Rate> rate = StyleGrid::rateOf(p.rates[i]);
            if (!rate || *rate != (*it)[i])
                return true;
        }
    }
    return false;
}

// Takes the number from the third to fifth characters of the stored settings: "AB007X" gives "007"
// and so 7. A missing template, a text too short, or characters that form no number above 0 fall
// back to 2.
int StyleStore::tintPeriod(const QString& templateName) {
    if (templateName.isEmpty())
        return 2;
    const QVariant settings = conn_.scalar(
        QStringLiteral("SELECT Configured FROM Report WHERE BillName = 'YF' AND ReportName = ?"),
        {templateName});
    const int n = settings.toString().mid(2, 3).toInt();
    return n > 0 ? n : 2;
}

// Cuts an earlier suffix before adding the new one, so names do not grow with each split: with 24
// as the highest Code, both "A100" and "A100*7" give "A100*25". An empty table counts from 1. The
// result is a proposal; checkSplit() still tests whether the name is free.
QString StyleStore::secondNameFor(const QString& name) {
    const qint64 next =
        conn_.scalar(QStringLiteral("SELECT COALESCE(MAX(Code), 0) + 1 FROM KuanHao")).toLongLong();
    const int star = name.indexOf(QLatin1Char('*'));
    return (star >= 0 ? name.left(star) : name) + QLatin1Char('*') + QString::number(next);
}

// The two lists keep the same order, so the first total belongs to the first lay: lays 1 and 2
// with totals 10 and 12 give "1,2" and "10,12". An order without lays has two empty texts.
QList<SplitOrder> StyleStore::splitOrders(const QString& name) {
    QList<SplitOrder> out;
    for (const StyleOrder& o : orders(name)) {
        const db::Rows lays = conn_.query(
            QStringLiteral("SELECT ChuangHao, ZongChuangCi FROM FCut WHERE DingDanHao = ? "
                           "ORDER BY ChuangHao"),
            {o.number});
        QStringList numbers, totals;
        for (int r = 0; r < lays.size(); ++r) {
            numbers << lays.text(r, QStringLiteral("ChuangHao"));
            totals << lays.text(r, QStringLiteral("ZongChuangCi"));
        }
        out << SplitOrder{o.number, numbers.join(QLatin1Char(',')), totals.join(QLatin1Char(','))};
    }
    return out;
}

// The ticked orders are those that stay with the style, so at least one is needed. The second name
// must be free in the header table and in the process rows.
QString StyleStore::checkSplit(const SplitPlan& plan) {
    if (plan.ticked.isEmpty())
        return QStringLiteral("最少要钩选一个订单号(或床次)");
    const QString second = plan.secondName.trimmed();
    if (second.isEmpty())
        return QStringLiteral("旧款款号不能为空");
    if (gbk::byteLength(second) > kStyleTextBytes)
        return tooLong(QStringLiteral("旧款款号"), kStyleTextBytes);
    if (exists(second))
        return QStringLiteral("该旧款款号已经存在");
    return {};
}

// Splits a style in two. If S has orders A, B and C and only A is ticked, B and C move to the
// second name together with the old header, processes, picture and ratios, while S gets a new
// header and copies of the picture and ratios. S has no process rows when this returns;
// saveModified() inserts the new ones. It must run inside the caller's transaction.
void StyleStore::applySplit(const QString& name, const StyleDraft& draft, const SplitPlan& plan,
                            const SaveContext& ctx) {
    const QString second = plan.secondName.trimmed();
    for (const StyleOrder& o : orders(name))
        if (!plan.ticked.contains(o.number))
            conn_.exec(QStringLiteral("UPDATE DINGDAN SET KuanHao = ? WHERE DingDanHao = ?"),
                       {second, o.number});
    // Renaming the rows, not copying them, lets the second name keep the old Code and the picture
    // file named after it. It also frees the style name for the header inserted next.
    for (const char* table : {"STYLE", "KuanHao", "KuanHaoPic", "ChiMaPrice"})
        conn_.exec(QStringLiteral("UPDATE %1 SET KuanHao = ? WHERE KuanHao = ?")
                       .arg(QString::fromLatin1(table)),
                   {second, name});
    // Stop stays null only for a moment: the update in saveModified() finds this header and sets
    // it.
    const qint64 code = insertHeader(name, draft, ctx.workingDate, ctx.author.user, false);
    // The style gets a picture file of its own, so that a new picture of one of the two does
    // not replace the other's.
    const db::Rows pic =
        conn_.query(QStringLiteral("SELECT FileName FROM KuanHaoPic WHERE KuanHao = ?"), {second});
    if (!pic.isEmpty()) {
        const QString file = pic.text(0, QStringLiteral("FileName")).trimmed();
        // Without a file to copy the new row gets a null file name, while its Picture and
        // Extension are still taken over from the old row.
        const QString copied = pictures_ ? pictures_->copy(file, code) : QString();
        conn_.exec(
            QStringLiteral("INSERT INTO KuanHaoPic (KuanHao, FileName, Picture, Extension) "
                           "SELECT ?, ?, Picture, Extension FROM KuanHaoPic "
                           "WHERE KuanHao = ?"),
            {name, copied.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(copied),
             second});
    }
    conn_.exec(QStringLiteral("INSERT INTO ChiMaPrice (KuanHao, GongXu, ChiMa, ChiMaBL) "
                              "SELECT ?, GongXu, ChiMa, ChiMaBL FROM ChiMaPrice WHERE KuanHao = ?"),
               {name, second});
}

// Saves over an existing style, with an optional rename. A rate change shared by several orders
// needs a plan: without one the result is NeedsSplit and nothing is written, and the caller calls
// again with the plan filled in. A plan passed when no rates changed is ignored. Inside the
// transaction the order is split, processes, header, picture, rename, log.
StyleOutcome StyleStore::saveModified(const QString& oldName, const StyleDraft& draft,
                                      const SaveContext& ctx,
                                      const std::optional<SplitPlan>& split) {
    if (const std::optional<StyleOutcome> r = checkDraft(draft))
        return *r;
    if (oldName.isEmpty() || !exists(oldName))
        return StyleOutcome::refused(QStringLiteral("请选择要修改的款号"));
    QString newName = draft.name.trimmed();
    // From here on an empty newName means that the name stays.
    if (newName == oldName)
        newName.clear();
    const bool changed = pricesChanged(oldName, draft.grid);
    if (!newName.isEmpty()) {
        // A rename and a split both move rows by style name, and this refusal keeps them from
        // meeting in one save.
        if (changed)
            return StyleOutcome::refused(QStringLiteral("修改款号内容时不能同时修改款号名称"),
                                         QStringLiteral("KH"));
        if (const std::optional<StyleOutcome> r = checkName(newName))
            return *r;
        if (exists(newName))
            return StyleOutcome::refused(kExists, QStringLiteral("KH"));
    }
    if (changed && !split) {
        StyleOutcome needs;
        needs.kind = StyleOutcome::NeedsSplit;
        return needs;
    }
    bool splitting = false;
    if (changed) {
        // One order left unticked is enough to split. A change is reported only for styles with
        // more than one order, so there are orders to go through here.
        for (const StyleOrder& o : orders(oldName))
            splitting = splitting || !split->ticked.contains(o.number);
        // With every order ticked nothing moves, and the second name is not used.
        const QString refusal =
            splitting || split->ticked.isEmpty() ? checkSplit(*split) : QString();
        if (!refusal.isEmpty())
            return StyleOutcome::refused(refusal, QStringLiteral("JKKH"));
    }
    if (draft.picture == StyleDraft::Picture::Pick) {
        try {
            StylePictures::checkFile(draft.pickedFile);
        } catch (const PictureError& e) {
            return StyleOutcome::refused(e.message());
        }
    }
    const QList<ProcessValues> values = draft.grid.values();
    const StyleHeader& h = draft.header;
    try {
        db::Transaction tx(conn_);
        // Must come before the delete below, or the old rates would be lost instead of moving to
        // the second name.
        if (splitting)
            applySplit(oldName, draft, *split, ctx);
        // The process rows are replaced as a whole, so GX follows the grid again without gaps.
        // After a split this finds nothing to delete.
        conn_.exec(QStringLiteral("DELETE FROM STYLE WHERE KuanHao = ?"), {oldName});
        insertProcesses(oldName, values);
        const qint64 updated = conn_.exec(
            QStringLiteral("UPDATE KuanHao SET XiuGaiRiQi = ?, CaoZuoYuan = ?, HeDing = ?, "
                           "Stop = ?, SHGongXu = ?, KuanShi = ?, ChengFen = ?, BuZhong = ?, "
                           "ZhiYang = ?, CaiJia = ?, Remarks = ? WHERE KuanHao = ?"),
            {ctx.workingDate, ctx.author.user, h.heDing ? 1 : 0, h.stop ? 1 : 0,
             draft.grid.receivingGx(), h.kuanShi.trimmed(), h.chengFen.trimmed(),
             h.buZhong.trimmed(), h.zhiYang.trimmed(),
             StyleGrid::decimalOf(h.caiJia).value_or(Decimal()).toVariant(), h.remarks.trimmed(),
             oldName});
        // The Code is read back because the picture file needs it. After a split it is that of the
        // new header, so a picked picture does not overwrite the file of the second name.
        qint64 code = 0;
        if (updated == 0)  // process rows without a header: give them one
            code = insertHeader(oldName, draft, ctx.workingDate, ctx.author.user, true);
        else
            code =
                conn_
                    .scalar(QStringLiteral("SELECT Code FROM KuanHao WHERE KuanHao = ?"), {oldName})
                    .toLongLong();
        if (draft.picture == StyleDraft::Picture::Clear) {
            conn_.exec(QStringLiteral("DELETE FROM KuanHaoPic WHERE KuanHao = ?"), {oldName});
        } else if (draft.picture == StyleDraft::Picture::Pick) {
            conn_.exec(QStringLiteral("DELETE FROM KuanHaoPic WHERE KuanHao = ?"), {oldName});
            storePicture(oldName, code, draft.pickedFile);
        }
        // The rename comes after the other changes to the style, since all of those still address
        // it by the old name.
        if (!newName.isEmpty())
            for (const char* table : {"ChiMaPrice", "DINGDAN", "STYLE", "KuanHao", "KuanHaoPic"})
                conn_.exec(QStringLiteral("UPDATE %1 SET KuanHao = ? WHERE KuanHao = ?")
                               .arg(QString::fromLatin1(table)),
                           {newName, oldName});
        WriteOperationLog(conn_, ctx.author, kHeadName, ctx.billName, ctx.billMode,
                          QStringLiteral("旧款号:") + oldName, QStringLiteral("新的款号") + newName,
                          QStringLiteral("工序总数:%1").arg(values.size()),
                          QStringLiteral("计价单位:") + ctx.unit);
        tx.commit();
    } catch (const PictureError& e) {
        return StyleOutcome::refused(e.message());
    } catch (const db::DbError& e) {
        // With no rename newName is empty, and failed() then gives the general message and not the
        // one about a name already taken.
        return failed(newName, true, e);
    }
    return {};
}

// The name must have a header; process rows alone are refused as an invalid name. Both refusals
// return before the first delete and without a commit. The rows of all four tables and the log
// entry are committed together.
StyleOutcome StyleStore::remove(const QString& name, const LogAuthor& author) {
    const QString n = name.trimmed();
    if (n.isEmpty())
        return StyleOutcome::refused(QStringLiteral("款号不能为空"));
    try {
        db::Transaction tx(conn_);
        if (!conn_.scalar(QStringLiteral("SELECT 1 FROM KuanHao WHERE KuanHao = ?"), {n}).isValid())
            return StyleOutcome::refused(QStringLiteral("无效的款号名称"));
        // Tested inside the transaction, so that an order saved meanwhile keeps its style.
        if (conn_.scalar(QStringLiteral("SELECT 1 FROM DINGDAN WHERE KuanHao = ?"), {n})
                .isValid()) {
            StyleOutcome o = StyleOutcome::refused(
                QStringLiteral("该款号下有订单，不能删除，请点击[款号与订单]--->[删除订单]按钮,"
                               "删除该款号下的订单"));
            // Lets the caller tell this refusal from the others without comparing the message.
            o.hasOrders = true;
            return o;
        }
        for (const char* table : {"KuanHao", "STYLE", "KuanHaoPic", "ChiMaPrice"})
            conn_.exec(
                QStringLiteral("DELETE FROM %1 WHERE KuanHao = ?").arg(QString::fromLatin1(table)),
                {n});
        WriteOperationLog(conn_, author, kHeadName, QStringLiteral("删除款号"),
                          QStringLiteral("款号:") + n);
        tx.commit();
    } catch (const db::DbError& e) {
        return StyleOutcome::refused(failureShown(e, QStringLiteral("删除不成功")));
    }
    return {};
}

}  // namespace quillon
