// An owning interface pointer: AddRef on copy, Release on destruction.
#pragma once

#include "platform/com/Unknown.h"

#include <utility>

namespace sarnet::com {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Shares the pointer: adds a reference.
    ComPtr(T* p) : m_p(p) {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& other) {
        if (this != &other)
            ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).swap(*this);
        return *this;
    }
    ComPtr& operator=(T* p) {
        ComPtr(p).swap(*this);
        return *this;
    }

    // Takes over a reference the caller already owns.
    static ComPtr adopt(T* p) {
        ComPtr result;
        result.m_p = p;
        return result;
    }
    void attach(T* p) {
        reset();
        m_p = p;
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(m_p, nullptr); }

    void reset() {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    void swap(ComPtr& other) noexcept { std::swap(m_p, other.m_p); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // The out parameter of a call that hands over a new reference; releases the old one.
    T** put() {
        reset();
        return &m_p;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    // QueryInterface into another pointer.
    template <typename Q>
    HRESULT as(ComPtr<Q>& out) const {
        if (!m_p)
            return E_POINTER;
        return m_p->QueryInterface(::sarnet::uuidOf<Q>(), out.putVoid());
    }
    HRESULT copyTo(T** out) const {
        if (!out)
            return E_POINTER;
        *out = m_p;
        if (m_p)
            m_p->AddRef();
        return S_OK;
    }

private:
    T* m_p = nullptr;
};

template <typename T, typename U>
bool operator==(const ComPtr<T>& a, const ComPtr<U>& b) {
    return a.get() == b.get();
}

} // namespace sarnet::com
