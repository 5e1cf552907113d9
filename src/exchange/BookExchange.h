#pragma once

#include "exchange/TransContext.h"

#include <QString>
#include <QVariant>

namespace exchange {

// The window's options the book routines read.
struct BookOptions {
    QString centreNo;              // Is_CenterNo
    QString upBookSToC;            // "1": new titles go up under the head store's number
    QString useThirdPlatform;      // "0": with the above, the head store gets a zero stock row
    QString downBookInDisc = "1";  // "0": the purchase discount stays local (1 for a new title)
    QString downBookInPrice = "1"; // "0": the purchase price stays local (the list price when new)
    bool checkTrans = false;       // 传送校验: repairs the range before new titles are fetched
    bool download = false;         // failure lines say 下取 rather than 上传
    int libNo = 1;                 // Gi_LibNo
};

// Titles (wq_bookinfo). Upload modes "0" new, "2" changed, "3" repriced, of store; download
// modes "1" new titles of the head store `store`, "4" changed, "6" deleted and "7" merged titles
// named by the other site's change queue for this store. A failing row ends the run (TransAbort)
// after its lines in the memo; the batches written before it stay done and flagged.
void TransBookInfo(const TransContext& ctx, const BookOptions& options, const QString& store,
                   const QString& mode);
// The titles on the head store's unsent distribution and wholesale orders for this branch that
// this database lacks. Returns the newest of those orders' dates as full-precision time text,
// empty when there is none.
QString DownloadOrderBooks(const TransContext& ctx, const BookOptions& options, const QString& centre);
// The head store `store`'s current cards of the numbers, written over this store's titles of them as
// the change download writes a correction (the purchase values as TransContext says), in the
// transaction open on this store's side: what a number that turns into the head's copy takes.
void TakeHeadTitles(const TransContext& ctx, const QString& store, const std::vector<int>& ids);
// Settles at the head store's side the queue rows in changes (see TransContext::namedChanges).
void SettleNamedChanges(db::Connection& head, std::vector<NamedChange>& changes);
// The BOOKINFO and CLIENT counters of this database go to the other site, never lowering one.
void UploadIdCounters(const TransContext& ctx);

} // namespace exchange
