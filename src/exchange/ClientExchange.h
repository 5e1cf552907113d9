#pragma once

#include "exchange/TransContext.h"

#include <QString>
#include <vector>

namespace exchange {

// The window's options the partner routines read.
struct ClientOptions {
    QString downClientType;   // "0" customers and members, "1" customers, "2" members, else all
    QString useThirdPlatform; // "1": uploads take customers only
    bool checkTrans = false;  // 传送校验: partners a stopped run delivered leave the upload
    bool download = false;    // failure lines say 下取 rather than 上传
};

// Partners (wq_client): upload "0" new and "2" changed partners of store; download "1" new
// partners of store (mark CLIENT + store), "4" changed and "6" deleted partners named by the other
// site's change queue for this store. A failing row ends the run (TransAbort).
void TransClient(const TransContext& ctx, const ClientOptions& options, const QString& store,
                 const QString& mode);
// The head store `store`'s current cards of the partners, written over this store's partners of
// those numbers as the change download writes a change (a new partner not sent yet stays), in the
// transaction open on this store's side: what a number that turns into the head's copy takes.
void TakeHeadPartners(const TransContext& ctx, const QString& store, const std::vector<int>& ids);
// Customer-relation memos (wq_remark), upload "0" new and "2" changed.
void TransRemark(const TransContext& ctx, const QString& store, const QString& mode);
// Prepayment movements (jx_payother), upload of new ones.
void TransPreMoney(const TransContext& ctx, const QString& store);

} // namespace exchange
