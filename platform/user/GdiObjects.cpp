/*
 * Keeps every font and device context in one mutex-guarded map from handle value to a variant
 * holding a shared pointer. Lookups hand out the shared pointer only when the entry holds the
 * requested kind, so callers keep objects alive after removal. Removal skips the stock fonts and
 * refuses a font still selected into a context; selecting a font stores both its handle and its
 * shared object in the context.
 */
#include "platform/user/GdiObjects.h"

#include <map>
#include <mutex>
#include <variant>

namespace sarnet {
namespace {

using Entry = std::variant<std::shared_ptr<const Font>, std::shared_ptr<DeviceContext>>;

struct Table {
    std::mutex mutex;
    std::map<ULONG_PTR, Entry> objects;
    // Keys grow by 4 per object, 0x4000, 0x4004 and so on, and are never reused.
    ULONG_PTR next = 0x4000; // even, distinct from stock objects
    HGDIOBJ systemFont = nullptr;
    HGDIOBJ guiFont = nullptr;
};

Font stockFace(const char16_t* face, LONG height) {
    Font font;
    font.height = height;
    font.faceName = face;
    return font;
}

Table& table() {
    // Built once on first use, thread-safely as the language requires for function statics, with
    // the stock fonts at keys 0x10 and 0x14; the table is never freed.
    static Table* instance = [] {
        auto* t = new Table;
        t->objects.emplace(0x10, std::make_shared<const Font>(stockFace(u"System", 16)));
        t->objects.emplace(0x14, std::make_shared<const Font>(stockFace(u"MS Shell Dlg", -11)));
        t->systemFont = reinterpret_cast<HGDIOBJ>(ULONG_PTR{0x10});
        t->guiFont = reinterpret_cast<HGDIOBJ>(ULONG_PTR{0x14});
        return t;
    }();
    return *instance;
}

HGDIOBJ add(Entry entry) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const ULONG_PTR key = t.next;
    t.next += 4;
    t.objects.emplace(key, std::move(entry));
    return reinterpret_cast<HGDIOBJ>(key);
}

template <typename T>
std::shared_ptr<T> find(HGDIOBJ handle) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    // A handle of the wrong kind is treated as unknown.
    if (it == t.objects.end() || !std::holds_alternative<std::shared_ptr<T>>(it->second))
        return nullptr;
    return std::get<std::shared_ptr<T>>(it->second);
}

bool isStock(const Table& t, HGDIOBJ handle) {
    return handle == t.systemFont || handle == t.guiFont;
}

} // namespace

HFONT GdiObjects::addFont(Font font) {
    return static_cast<HFONT>(add(std::make_shared<const Font>(std::move(font))));
}

std::shared_ptr<const Font> GdiObjects::font(HGDIOBJ handle) {
    return find<const Font>(handle);
}

HDC GdiObjects::addDC(HWND window) {
    auto dc = std::make_shared<DeviceContext>();
    dc->window = window;
    // Every new context starts with the system stock font selected.
    dc->fontHandle = static_cast<HFONT>(table().systemFont);
    dc->font = font(dc->fontHandle);
    return static_cast<HDC>(add(std::move(dc)));
}

std::shared_ptr<DeviceContext> GdiObjects::dc(HDC handle) {
    return find<DeviceContext>(handle);
}

bool GdiObjects::remove(HGDIOBJ handle) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    if (isStock(t, handle))
        return true; // deleting a stock object does nothing
    const auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == t.objects.end())
        return false;
    // The scan walks every entry in the map while the lock is held.
    if (std::holds_alternative<std::shared_ptr<const Font>>(it->second)) {
        for (const auto& [key, entry] : t.objects) {
            const auto* dc = std::get_if<std::shared_ptr<DeviceContext>>(&entry);
            if (dc != nullptr && (*dc)->fontHandle == handle)
                return false;
        }
    }
    t.objects.erase(it);
    return true;
}

HGDIOBJ GdiObjects::stockFont(int index) {
    auto& t = table();
    // Reads without the lock: the stock handles are set only once, when the table is built.
    if (index == SYSTEM_FONT)
        return t.systemFont;
    if (index == DEFAULT_GUI_FONT)
        return t.guiFont;
    return nullptr;
}

HGDIOBJ GdiObjects::selectFont(HDC dc, HGDIOBJ font) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto dcEntry = t.objects.find(reinterpret_cast<ULONG_PTR>(dc));
    const auto fontEntry = t.objects.find(reinterpret_cast<ULONG_PTR>(font));
    // Both lookups happen under one lock, so neither entry can be removed between them.
    if (dcEntry == t.objects.end() || fontEntry == t.objects.end())
        return nullptr;
    const auto* context = std::get_if<std::shared_ptr<DeviceContext>>(&dcEntry->second);
    const auto* selected = std::get_if<std::shared_ptr<const Font>>(&fontEntry->second);
    if (context == nullptr || selected == nullptr)
        return nullptr;
    const HGDIOBJ previous = (*context)->fontHandle;
    (*context)->fontHandle = static_cast<HFONT>(font);
    (*context)->font = *selected;
    return previous;
}

} // namespace sarnet
