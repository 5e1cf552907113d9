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

} // namespace core
