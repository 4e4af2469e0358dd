/*
 * Implements IStream over a byte vector held in a reference-counted Buffer, so a stream and all
 * its clones see the same bytes while each keeps its own atomic position. Every method that
 * touches the bytes takes the buffer's mutex, which also orders clones against each other. Sizes
 * are capped at kMaxSize, and allocation failures during growth come back as STG_E_MEDIUMFULL
 * instead of escaping as exceptions. CreateStreamOnHGlobal is the public way in, and it only hands
 * out streams that own their memory.
 */
#include "platform/com/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sarnet::com {

namespace {

// Streams over memory stop well before the address space does.
constexpr ULONGLONG kMaxSize = 0x7FFFFFFFull;

} // namespace

MemoryStream* MemoryStream::create() {
    // Allocation with nothrow makes a failed allocation come back as null, so create returns null
    // and CreateStreamOnHGlobal reports E_OUTOFMEMORY.
    auto buffer = std::shared_ptr<Buffer>(new (std::nothrow) Buffer);
    if (!buffer)
        return nullptr;
    return new (std::nothrow) MemoryStream(std::move(buffer));
}

HRESULT MemoryStream::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // The single IStream base serves all three identifiers, so each gets the same pointer.
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
        *ppv = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG MemoryStream::AddRef() {
    return ++m_refs;
}

ULONG MemoryStream::Release() {
    ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT MemoryStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    std::lock_guard lock(m_buffer->mutex);
    ULONGLONG position = m_position;
    ULONGLONG size = m_buffer->bytes.size();
    // Reading at or past the end gives zero bytes and S_OK. With 10 bytes, position 8 and cb 5,
    // count is 2 and the position moves to 10.
    ULONG count =
        position >= size ? 0 : static_cast<ULONG>(std::min<ULONGLONG>(cb, size - position));
    if (count)
        std::memcpy(pv, m_buffer->bytes.data() + position, count);
    m_position = position + count;
    if (pcbRead)
        *pcbRead = count;
    return S_OK;
}

HRESULT MemoryStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (pcbWritten)
        *pcbWritten = 0;
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    std::lock_guard lock(m_buffer->mutex);
    ULONGLONG position = m_position;
    // The sum is done in ULONGLONG: a position from Seek is below 2^63 and cb below 2^32, so it
    // cannot wrap, and anything above kMaxSize is refused before any resize.
    ULONGLONG end = position + cb;
    if (end > kMaxSize)
        return STG_E_MEDIUMFULL;
    try {
        // Writing past the end after a Seek grows the vector, and resize fills the gap with zero
        // bytes. With size 4, position 6 and cb 2, bytes 4 and 5 become 0 and the size becomes 8.
        if (end > m_buffer->bytes.size())
            m_buffer->bytes.resize(end);
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    // Copies only when the count is nonzero, because pv may be null when cb is 0.
    if (cb)
        std::memcpy(m_buffer->bytes.data() + position, pv, cb);
    m_position = end;
    if (pcbWritten)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT MemoryStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                           ULARGE_INTEGER* plibNewPosition) {
    std::lock_guard lock(m_buffer->mutex);
    LONGLONG base;
    switch (dwOrigin) {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = static_cast<LONGLONG>(m_position.load());
        break;
    case STREAM_SEEK_END:
        base = static_cast<LONGLONG>(m_buffer->bytes.size());
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target;
    // Moves beyond the end are allowed. Only a sum that overflows or falls below zero fails, and
    // then the position is left unchanged. From the end of 10 bytes, -4 gives 6 and -11 fails.
    if (__builtin_add_overflow(base, dlibMove.QuadPart, &target) || target < 0)
        return STG_E_INVALIDFUNCTION;
    m_position = static_cast<ULONGLONG>(target);
    if (plibNewPosition)
        plibNewPosition->QuadPart = m_position;
    return S_OK;
}

// Shrinking does not move the position, so it may end up past the new end; Read then returns
// nothing and Write grows the buffer again.
HRESULT MemoryStream::SetSize(ULARGE_INTEGER libNewSize) {
    if (libNewSize.QuadPart > kMaxSize)
        return STG_E_MEDIUMFULL;
    std::lock_guard lock(m_buffer->mutex);
    try {
        m_buffer->bytes.resize(libNewSize.QuadPart);
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    return S_OK;
}

HRESULT MemoryStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                             ULARGE_INTEGER* pcbWritten) {
    if (!pstm)
        return STG_E_INVALIDPOINTER;
    ULONGLONG totalRead = 0;
    ULONGLONG totalWritten = 0;
    HRESULT hr = S_OK;
    BYTE chunk[4096];
    // Stops when the source runs out (a Read of 0 bytes) or when the target's Write fails, in
    // which case hr is that failure. A partial Write that succeeds lets the copy continue.
    while (totalRead < cb.QuadPart) {
        ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(sizeof chunk, cb.QuadPart - totalRead));
        ULONG got = 0;
        // Each Read takes and releases the mutex per chunk, so the target's Write runs without
        // this buffer's lock held; copying into a clone of this stream therefore does not
        // deadlock.
        hr = Read(chunk, want, &got);
        if (FAILED(hr) || got == 0)
            break;
        totalRead += got;
        ULONG written = 0;
        hr = pstm->Write(chunk, got, &written);
        totalWritten += written;
        if (FAILED(hr))
            break;
    }
    if (pcbRead)
        pcbRead->QuadPart = totalRead;
    if (pcbWritten)
        pcbWritten->QuadPart = totalWritten;
    return hr;
}

// Writes land in memory at once, so Commit and Revert have nothing to do.
HRESULT MemoryStream::Commit(DWORD) {
    return S_OK;
}

HRESULT MemoryStream::Revert() {
    return S_OK;
}

HRESULT MemoryStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT MemoryStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT MemoryStream::Stat(STATSTG* pstatstg, DWORD) {
    if (!pstatstg)
        return STG_E_INVALIDPOINTER;
    // Zeroing leaves pwcsName null whatever grfStatFlag asks for.
    std::memset(pstatstg, 0, sizeof *pstatstg);
    pstatstg->type = STGTY_STREAM;
    std::lock_guard lock(m_buffer->mutex);
    pstatstg->cbSize.QuadPart = m_buffer->bytes.size();
    pstatstg->grfMode = STGM_READWRITE;
    return S_OK;
}

HRESULT MemoryStream::Clone(IStream** ppstm) {
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    // The clone shares m_buffer, so a write through either one is seen by both. It starts with one
    // reference and the current position, then moves on its own.
    auto* clone = new (std::nothrow) MemoryStream(m_buffer);
    if (!clone) {
        *ppstm = nullptr;
        return E_OUTOFMEMORY;
    }
    clone->m_position = m_position.load();
    *ppstm = clone;
    return S_OK;
}

} // namespace sarnet::com

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL, LPSTREAM* ppstm) {
    if (!ppstm)
        return E_INVALIDARG;
    *ppstm = nullptr;
    // Memory handles are not offered by this platform; the stream always owns its memory.
    if (hGlobal)
        return E_INVALIDARG;
    *ppstm = sarnet::com::MemoryStream::create();
    return *ppstm ? S_OK : E_OUTOFMEMORY;
}
