// A stream over growable memory. Clones share the memory and keep their own position.
#pragma once

#include "platform/com/Stream.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace sarnet::com {

// Objects exist only on the heap, made through create and Clone, because the constructor and
// destructor are private and Release deletes at zero.
class MemoryStream final : public IStream {
public:
    // A new, empty stream with one reference.
    static MemoryStream* create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                   ULARGE_INTEGER* plibNewPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                         DWORD dwLockType) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                           DWORD dwLockType) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override;

private:
    // Shared by a stream and its clones and freed with the last of them; the mutex guards bytes
    // and the position updates made alongside them.
    struct Buffer {
        std::mutex mutex;
        std::vector<BYTE> bytes;
    };

    explicit MemoryStream(std::shared_ptr<Buffer> buffer) : m_buffer(std::move(buffer)) {}
    ~MemoryStream() = default;

    // Starts at 1 for the reference that create or Clone hands out.
    std::atomic<ULONG> m_refs{1};
    std::shared_ptr<Buffer> m_buffer;
    // Atomic so that Clone can copy it without the buffer mutex; it may exceed bytes.size() after
    // Seek or SetSize.
    std::atomic<ULONGLONG> m_position{0};
};

} // namespace sarnet::com
