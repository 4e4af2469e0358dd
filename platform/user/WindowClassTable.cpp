/*
 * Keeps the process-wide list of registered window classes behind one mutex. Names are turned into
 * a Key, either an integer atom or a UTF-16 name matched without case; add assigns atoms from a
 * counter, find prefers an exact instance match, and remove refuses classes that still have
 * windows.
 */
#include "platform/user/WindowClassTable.h"

#include "platform/nls/Ansi.h"
#include "platform/user/WindowTable.h"
#include "platform/user/Windowing.h"

#include <mutex>
#include <vector>

namespace sarnet {
namespace {

struct Table {
    std::mutex mutex;
    std::vector<std::shared_ptr<const WindowClass>> classes;
    // Atoms are never reused: after 0xFFFF the 16-bit counter wraps to 0 and add then fails with
    // ERROR_NOT_ENOUGH_MEMORY.
    ATOM nextAtom = 0xC000; // the range of registered string atoms
};

// The table is never deleted, so it outlives static destructors.
Table& table() {
    static Table* instance = new Table;
    return *instance;
}

// Folds ASCII and Latin-1 lowercase to upper case except 0xF7, so "edit" and "EDIT" name the same
// class.
char16_t fold(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 0x20);
    return c;
}

bool sameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

bool isAtom(const void* name) {
    return reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF;
}

bool named(const WindowClass& cls, const WindowClassTable::Key& key) {
    return key.atom != 0 ? cls.atom == key.atom : sameName(cls.name, key.name);
}

} // namespace

WindowClassTable::Key WindowClassTable::keyFromAnsi(LPCSTR name) {
    if (isAtom(name))
        return Key{static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)), {}};
    return Key{0, Ansi::toUtf16(name)};
}

WindowClassTable::Key WindowClassTable::keyFromWide(LPCWSTR name) {
    if (isAtom(name))
        return Key{static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)), {}};
    return Key{0, std::u16string(name)};
}

// A duplicate is the same name with the same instance, or either class global; for example, two
// non-global "Edit" classes of different instances can coexist.
ATOM WindowClassTable::add(WindowClass cls, DWORD& error) {
    if (cls.name.empty() || cls.proc == nullptr || cls.classExtra < 0 || cls.windowExtra < 0 ||
        cls.windowExtra > 40000) {
        error = ERROR_INVALID_PARAMETER;
        return 0;
    }
    auto& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& existing : t.classes) {
        if (sameName(existing->name, cls.name) &&
            (existing->instance == cls.instance || (existing->style & CS_GLOBALCLASS) != 0 ||
             (cls.style & CS_GLOBALCLASS) != 0)) {
            error = ERROR_CLASS_ALREADY_EXISTS;
            return 0;
        }
    }
    if (t.nextAtom == 0) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return 0;
    }
    cls.atom = t.nextAtom++;
    t.classes.push_back(std::make_shared<const WindowClass>(std::move(cls)));
    error = ERROR_SUCCESS;
    return t.classes.back()->atom;
}

// An exact instance match wins at once; otherwise the first match is kept, but a later global
// class replaces it.
std::shared_ptr<const WindowClass> WindowClassTable::find(const Key& key, HINSTANCE instance) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    std::shared_ptr<const WindowClass> fallback;
    for (const auto& cls : t.classes) {
        if (!named(*cls, key))
            continue;
        if (cls->instance == instance)
            return cls;
        if (!fallback || (cls->style & CS_GLOBALCLASS) != 0)
            fallback = cls;
    }
    return fallback;
}

// A null instance matches any instance. The mutex is released while WindowTable is queried and
// then taken again for the erase.
DWORD WindowClassTable::remove(const Key& key, HINSTANCE instance) {
    auto& t = table();
    std::shared_ptr<const WindowClass> victim;
    {
        std::lock_guard lock(t.mutex);
        for (const auto& cls : t.classes) {
            if (named(*cls, key) && (cls->instance == instance || instance == nullptr)) {
                victim = cls;
                break;
            }
        }
    }
    if (!victim)
        return ERROR_CLASS_DOES_NOT_EXIST;
    if (WindowTable::hasWindowsOfClass(victim.get()))
        return ERROR_CLASS_HAS_WINDOWS;
    std::lock_guard lock(t.mutex);
    std::erase(t.classes, victim);
    return ERROR_SUCCESS;
}

} // namespace sarnet
