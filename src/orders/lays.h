#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/core/error.h"

namespace quillon {

namespace db {
class Connection;
}
struct LogAuthor;

// One bundle of a lay, in the sheet's numbering order. col/row are the stored Col_S/Row_S.
struct LayBundle {
    QString colour;
    QString size;
    int pieces = 0;
    int col = 2;
    int row = 2;
    QString dyeBatch;
};

// A lay as a sheet hands it over: the header and the bundles in numbering order. The numbers
// (lay, start bundle, total lay, order in new numbering) are what the sheet showed; the save
// issues the real ones.
struct Lay {
    QString order;  // ignored in new numbering
    QString style;
    int lay = 1;
    int startBundle = 1;
    QString totalLay;  // ZongChuangCi as shown or typed
    QDate date;
    QString group;     // Zu
    QString remark;    // ZhuYiShiXiang
    QString dyeBatch;  // ZDGangHao
    QList<LayBundle> bundles;

    int pieces() const;
};

// How a save numbers and what it writes beside the bundles.
struct LaySaveOptions {
    bool newNumbering = false;     // "新扎": the save creates the order
    QChar layNumbering = u'0';     // flag 17: '0' monthly, '1' yearly, '2' typed
    bool orderNeedsDetail = true;  // flag 19 '1': the order's detail is its own
    QDate workingDate;
    QString user;                             // CaoZuoYuan
    QString sheetCode = QStringLiteral("1");  // CCFS
    QString billName;                         // the sheet's title, for the log
    QString modeString;                       // for the log
    bool withOutsourcing = false;             // the quick order gets W<head> too
    // The list sheet words two refusals its own way (empty: the matrix wording) and clears
    // Row_S before it rewrites a lay in place.
    QString bundleLimitText;
    QString capturedText;
    bool clearRowsOnRewrite = false;
};

enum class LayChange { Rewrite, RenumberLater, ReinsertLast };

// What a save wrote.
struct SavedLay {
    QString order;
    QString head;
    int lay = 0;
    int first = 0;
    int last = 0;
    qint64 totalLay = 0;
    // The numbers differ from the ones shown: another desktop took those meanwhile.
    bool moved = false;
    LayChange change = LayChange::Rewrite;  // the variant a change ran
    QString movedNotice() const;
};

inline constexpr int kMaxLay = 9999;
inline constexpr int kMaxBundle = 89999;
inline constexpr int kMaxPieces = 32768;
inline constexpr qint64 kMaxTotalLay = 999999999;

struct LayNumbers {
    int lay = 1;
    int bundle = 1;
};

// Next lay and next bundle of an order; nullopt when there is no such order.
std::optional<LayNumbers> NextLayNumbers(db::Connection& conn, const QString& order);
// The proposed ZongChuangCi by the period of the working date; empty under '2' (typed).
QString NextTotalLayNumber(db::Connection& conn, const QDate& workingDate, QChar layNumbering);

// Creates the order of a new-numbering save inside the caller's transaction (the head-counter
// lock taken): numbered by the next head, "&" + head when that number is taken. Returns the
// order number and sets *head.
QString QuickCreateOrder(db::Connection& conn, const QString& style, const QDate& workingDate,
                         const QString& user, bool withOutsourcing, QString* head);

// Checks a sheet's header texts and bundles against their columns; throws Error naming the
// field. Nothing is cut.
void CheckLayTexts(const Lay& lay, const LaySaveOptions& options);

// Writes a new lay in one transaction, issuing its numbers under the locks; commits before it
// returns, so the caller tells "保存成功" only then. Throws Error with the refusal.
SavedLay SaveNewLay(db::Connection& conn, const Lay& lay, const LaySaveOptions& options,
                    const LogAuthor& author);

LayChange ChooseLayChange(int oldLast, int newLast, int lay, int lastLay);

// Changes a stored lay (lay.lay) in one transaction under the order's lock: the guard, the
// variant chosen by ChooseLayChange, the FCut row, the detail and the log. Commits before it
// returns. Throws Error ("床次无效", guard messages, sent-out refusal, limits).
SavedLay ChangeLay(db::Connection& conn, const Lay& lay, const LaySaveOptions& options,
                   const LogAuthor& author);

// The variants, inside the caller's transaction under the order's lock. `start` is the lay's
// stored start bundle.
void RewriteLay(db::Connection& conn, const QString& head, const Lay& lay, int start);
void RenumberLaterLays(db::Connection& conn, const QString& head, const Lay& lay, int start);
void ReinsertLastLay(db::Connection& conn, const QString& head, const Lay& lay, int start);

// A stored lay with its FCut header, bundles by bundle number; nullopt when the order or the
// lay is missing. *sheetCode gets CCFS.
std::optional<Lay> LoadLay(db::Connection& conn, const QString& order, int lay,
                           int* sheetCode = nullptr);
// The order's lays from FCut, by lay number.
QList<int> LaysOfOrder(db::Connection& conn, const QString& order);
// The cutting groups: departments below one named "裁床" or "裁床部", by department number.
QStringList CuttingGroups(db::Connection& conn);

// Replaces the order's DINGDANMINGXI by the colour and size totals of its bundles.
void RebuildOrderDetail(db::Connection& conn, const QString& order, const QString& head);

}  // namespace quillon
