/*
 * Turns a requested access mask into the key rights a handle keeps. The generic bits and
 * maximum-allowed map onto KEY_READ, KEY_WRITE or KEY_ALL_ACCESS, and the view flags are dropped.
 */
#include "platform/registry/RegistryKey.h"

namespace sarnet {
namespace {

constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;

} // namespace

REGSAM RegistryKey::normalizeAccess(REGSAM desired) {
    REGSAM access = desired & ~(KEY_WOW64_RES | kGenericRead | kGenericWrite | kGenericExecute |
                                kGenericAll | kMaximumAllowed);
    // Example: kGenericRead | KEY_WOW64_64KEY (0x80000100) is cleared to 0 above and then gains
    // KEY_READ, giving 0x20019.
    if ((desired & (kGenericRead | kGenericExecute)) != 0) {
        access |= KEY_READ;
    }
    if ((desired & kGenericWrite) != 0) {
        access |= KEY_WRITE;
    }
    if ((desired & (kGenericAll | kMaximumAllowed)) != 0) {
        access |= KEY_ALL_ACCESS;
    }
    return access;
}

} // namespace sarnet
