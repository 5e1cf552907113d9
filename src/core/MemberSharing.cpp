#include "core/MemberSharing.h"

namespace core {

namespace {
IMemberSharing* installed = nullptr;
} // namespace

IMemberSharing* MemberSharing() {
    return installed;
}

void SetMemberSharing(IMemberSharing* client) {
    installed = client;
}

bool MemberSharingOn() {
    return installed && installed->IsEnabled();
}

void ServerInputBaseInfo(const QString& ItemType, const QString& OpType, const QString& Sql, int BookId) {
    if (!MemberSharingOn())
        return;
    installed->InputBaseInfo(ItemType, OpType, Sql, BookId);
}

} // namespace core
