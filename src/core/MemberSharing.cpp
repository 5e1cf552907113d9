#include "core/MemberSharing.h"

#include "db/DbError.h"

namespace core {

namespace {
IMemberSharingClient* installed = nullptr;
}

IMemberSharingClient* SetMemberSharingClient(IMemberSharingClient* client) {
    IMemberSharingClient* previous = installed;
    installed = client;
    return previous;
}

IMemberSharingClient* MemberSharingClient() {
    return installed;
}

IMemberSharingClient& RequireMemberSharingClient(const QString& sqlText) {
    if (!installed)
        throw db::DbError(QStringLiteral("会员共享客户端尚未提供，无法访问会员共享服务器。"), sqlText);
    return *installed;
}

} // namespace core
