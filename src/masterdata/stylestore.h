#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "masterdata/stylegrid.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "shell/routines.h"

namespace quillon {

class StylePictures;

// The header row of a style (KuanHao) as the editor shows and fills it.
struct StyleHeader {
    QString name;
    QDate riQi;
    QDate xiuGaiRiQi;
    bool heDing = false;
    bool stop = false;
    int shGongXu = 0;
    qint64 code = 0;
    QString kuanShi;
    QString chengFen;
    QString buZhong;
    QString zhiYang;
    QString caiJia;  // text of the cutting price; empty for zero
    QString remarks;
};

struct StyleOrder {
    QString number;
    QString head;
};

struct LoadedStyle {
    StyleHeader header;
    QList<ProcessRow> rows;  // receiving mark and size-price markers set
    QList<StyleOrder> orders;
    qint64 cutQuantity = 0;  // ShuLiang over the bundle tables of the orders
    QString pictureFile;     // KuanHaoPic.FileName; empty when the style has no picture row
    bool hasPictureRow = false;
};

// The list filters of the editor, in the order the filter box offers them.
enum class StyleFilter { All, Month1, Month2, Month3, HalfYear, Year, Stopped };
QStringList styleFilterTexts();

struct StyleEntry {
    QString name;
    qint64 code = 0;
};
// The ordinary styles by name, then the internal ones ("_…") by name.
void sortStyles(QList<StyleEntry>& entries);
// The entry with the highest Code, -1 for none.
int newestStyle(const QList<StyleEntry>& entries);

// What the editor hands to a save.
struct StyleDraft {
    QString name;  // XZKH: the new style; XGKH: the new name, empty to keep the name
    StyleHeader header;
    StyleGrid grid;
    enum class Picture { Keep, Clear, Pick } picture = Picture::Keep;
    QString pickedFile;  // for Pick
};

// Who saves, when, and how the log names it.
struct SaveContext {
    QDate workingDate;
    LogAuthor author;
    QString billName;  // the form title
    QString billMode;
    QString unit;  // 计价单位 as shown
};

// The second name and the orders that follow the changed style.
struct SplitPlan {
    QString secondName;
    QStringList ticked;
};

// One order as the split dialog lists it.
struct SplitOrder {
    QString number;
    QString lays;       // ChuangHao ascending, joined by ","
    QString totalLays;  // ZongChuangCi in the same order
};

// The end of a save or check: Done, a refusal with the place to select, or (XGKH) the split
// dialog must choose first.
struct StyleOutcome {
    enum Kind { Done, Refused, NeedsSplit } kind = Done;
    QString message;
    QString field;  // object name of the header field to focus, empty for the grid
    int row = -1;
    int column = -1;
    bool hasOrders = false;  // a deletion refused because orders still use the style

    bool done() const { return kind == Done; }
    static StyleOutcome refused(const QString& message, const QString& field = {}) {
        return {Refused, message, field};
    }
    static StyleOutcome refused(const GridRefusal& r) {
        return {Refused, r.message, {}, r.row, r.column};
    }
};

// The process number of a style's receiving process (收货工序): the style keeps the position,
// counted from 1, of that process in its list ordered by GX; `numbers` are the list's
// GongXuHao in that order. 0: none (position 0 or beyond the list).
int receivingProcess(const QList<int>& numbers, int position);

// Styles in the database: the list, loading, the saves of the editor with the split, and
// deletion. Each save is one transaction; database errors inside one roll it back and give
// "保存不成功". Database errors outside a save throw db::DbError.
class StyleStore {
public:
    StyleStore(db::Connection& conn, const StylePictures* pictures = nullptr)
        : conn_(conn), pictures_(pictures) {}

    QList<StyleEntry> list(StyleFilter filter, const QDate& workingDate);
    // The editor's tint period: characters 3-5 of the ticket template (bill "YF") named
    // `templateName`; 2 when there is none or it is 0.
    int tintPeriod(const QString& templateName);
    // Every style for the choosers, sorted.
    QList<StyleEntry> all() { return list(StyleFilter::All, {}); }
    // A header or process rows exist under the name.
    bool exists(const QString& name);
    std::optional<LoadedStyle> load(const QString& name);
    QList<StyleOrder> orders(const QString& name);

    // The checks before any database work: rows, then the header texts.
    static std::optional<StyleOutcome> checkDraft(const StyleDraft& draft);

    StyleOutcome saveNew(const StyleDraft& draft, const SaveContext& ctx);
    // The change test: with more than one order, other processes or other rates.
    bool pricesChanged(const QString& oldName, const StyleGrid& grid);
    // Saves the modified style `oldName`. When the prices changed and no plan is given, the
    // outcome is NeedsSplit; the plan's split and the save then run in one transaction.
    StyleOutcome saveModified(const QString& oldName, const StyleDraft& draft,
                              const SaveContext& ctx, const std::optional<SplitPlan>& split = {});

    // Split dialog: the proposed second name and the orders with their lays.
    QString secondNameFor(const QString& name);
    QList<SplitOrder> splitOrders(const QString& name);
    // The dialog's refusals; empty when the plan may be applied.
    QString checkSplit(const SplitPlan& plan);

    // Deletion dialog: "该款号下有订单…" and the other refusals, or Done.
    StyleOutcome remove(const QString& name, const LogAuthor& author);

private:
    void insertProcesses(const QString& name, const QList<ProcessValues>& rows);
    qint64 insertHeader(const QString& name, const StyleDraft& draft, const QDate& day,
                        const QString& user, bool withStop);
    void storePicture(const QString& name, qint64 code, const QString& file);
    void applySplit(const QString& name, const StyleDraft& draft, const SplitPlan& plan,
                    const SaveContext& ctx);
    void createInternalOrder(const QString& name, int processCount, const QDate& day);
    StyleOutcome failed(const QString& name, bool nameIsNew, const Error& cause);

    db::Connection& conn_;
    const StylePictures* pictures_;
};

}  // namespace quillon
