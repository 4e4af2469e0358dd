// The platform serves the DOM document itself: CoCreateInstance finds it without any
// registration.
#include "platform/com/ClassFactory.h"
#include "platform/com/PlatformClasses.h"
#include "platform/xml/DomDocument.h"

namespace sarnet::xml {

namespace {

com::ModuleLock& documentClassLock() {
    static com::ModuleLock lock;
    return lock;
}

[[maybe_unused]] const bool g_registered = [] {
    com::registerPlatformClass(CLSID_DOMDocument, [](REFIID riid, void** ppv) {
        return com::ClassFactory<DomDocument>::create(documentClassLock(), riid, ppv);
    });
    return true;
}();

} // namespace

} // namespace sarnet::xml
