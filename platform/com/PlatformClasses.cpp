/*
 * Keeps a process-wide map from class ID to creator function, guarded by one mutex. add replaces
 * any earlier creator for the same ID. getClassObject copies the creator out under the lock and
 * calls it only after the lock is released.
 */
#include "platform/com/PlatformClasses.h"

#include "platform/com/Guid.h"

#include <cstring>
#include <map>
#include <mutex>

namespace sarnet::com {

namespace {

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const {
        // Orders GUIDs by their raw bytes; any strict total order serves, since the map is only
        // searched by exact value.
        return std::memcmp(&a, &b, sizeof(GUID)) < 0;
    }
};

std::mutex g_mutex;
std::map<GUID, ClassObjectCreator, GuidLess>& classes() {
    static std::map<GUID, ClassObjectCreator, GuidLess> map;
    return map;
}

} // namespace

void PlatformClasses::add(REFCLSID clsid, ClassObjectCreator creator) {
    std::lock_guard lock(g_mutex);
    classes()[clsid] = std::move(creator);
}

void PlatformClasses::remove(REFCLSID clsid) {
    std::lock_guard lock(g_mutex);
    classes().erase(clsid);
}

bool PlatformClasses::contains(REFCLSID clsid) {
    std::lock_guard lock(g_mutex);
    return classes().count(clsid) != 0;
}

HRESULT PlatformClasses::getClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    ClassObjectCreator creator;
    {
        std::lock_guard lock(g_mutex);
        auto it = classes().find(clsid);
        if (it == classes().end())
            return CLASS_E_CLASSNOTAVAILABLE;
        creator = it->second;
    }
    // Called without the lock: the creator may itself use COM.
    return creator(riid, ppv);
}

} // namespace sarnet::com
