// An IEnumXxx over a copy of a list taken when the enumerator was made, so that changes to the
// list while a client enumerates neither disturb it nor are seen by it. The items hold their
// own references: interface pointers directly, CONNECTDATA through its pUnk; FORMATETC holds
// none.
#pragma once

#include "platform/com/ConnectionPoint.h"
#include "platform/com/ViewObject.h"

#include <atomic>
#include <memory>
#include <new>
#include <vector>

namespace sarnet::com {

template <typename EnumInterface, typename Item>
class SnapshotEnumerator final : public EnumInterface {
public:
    using Items = std::vector<Item>;

    // Hands out a new enumerator over `items` (each gets its own reference).
    static HRESULT create(const Items& items, EnumInterface** ppEnum) {
        if (!ppEnum)
            return E_POINTER;
        *ppEnum = nullptr;
        auto shared = std::make_shared<Items>(items);
        for (Item& item : *shared)
            addRef(item);
        auto* enumerator = new (std::nothrow) SnapshotEnumerator(std::move(shared), 0);
        if (!enumerator) {
            return E_OUTOFMEMORY;
        }
        *ppEnum = enumerator;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == ::sarnet::uuidOf<EnumInterface>()) {
            *ppv = static_cast<EnumInterface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override {
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG given = 0;
        while (given < count && m_position < m_items->size()) {
            out[given] = (*m_items)[m_position++];
            addRef(out[given]);
            ++given;
        }
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        const size_t left = m_items->size() - m_position;
        if (count > left) {
            m_position = m_items->size();
            return S_FALSE;
        }
        m_position += count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        m_position = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(EnumInterface** ppEnum) override {
        if (!ppEnum)
            return E_POINTER;
        auto* copy = new (std::nothrow) SnapshotEnumerator(m_items, m_position);
        *ppEnum = copy;
        return copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    SnapshotEnumerator(std::shared_ptr<Items> items, size_t position)
        : m_items(std::move(items)), m_position(position) {}
    // The last clone to go gives the snapshot's references back.
    ~SnapshotEnumerator() {
        if (m_items.use_count() == 1) {
            for (Item& item : *m_items)
                release(item);
        }
    }

    static void addRef(IUnknown* item) { item->AddRef(); }
    static void release(IUnknown* item) { item->Release(); }
    static void addRef(CONNECTDATA& item) { item.pUnk->AddRef(); }
    static void release(CONNECTDATA& item) { item.pUnk->Release(); }
    static void addRef(FORMATETC&) {}
    static void release(FORMATETC&) {}

    std::shared_ptr<Items> m_items;
    size_t m_position;
    std::atomic<ULONG> m_refs{1};
};

} // namespace sarnet::com
