#include "core/MemberSharing.h"

#include "db/DbError.h"

namespace core {

namespace {
IMemberSharing* installed = nullptr;
IMemberSharingClient* installedClient = nullptr;
} // namespace

IMemberSharing* MemberSharing() {
    return installed;
}

void SetMemberSharing(IMemberSharing* client) {
    installed = client;
}

IMemberSharingClient* SetMemberSharingClient(IMemberSharingClient* client) {
    IMemberSharingClient* previous = installedClient;
    installedClient = client;
    return previous;
}

IMemberSharingClient* MemberSharingClient() {
    return installedClient;
}

IMemberSharingClient& RequireMemberSharingClient(const QString& sqlText) {
    if (!installedClient)
        throw db::DbError(QStringLiteral("会员共享客户端尚未提供，无法访问会员共享服务器。"), sqlText);
    return *installedClient;
}

} // namespace core
