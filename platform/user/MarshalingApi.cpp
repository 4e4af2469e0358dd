/*
 * Passes an interface between threads as a fixed Record written into a memory stream. The
 * marshaling side takes a reference with QueryInterface and stores the raw pointer, its owner
 * thread and whether that thread was multithreaded. The unmarshaling side reads the record back,
 * releases the stream, and then either queries the pointer directly or builds a proxy bound to the
 * owner thread; each path that reads a valid record gives up the record's reference.
 */
#include "platform/user/Marshaling.h"

#include "platform/com/Apartment.h"
#include "platform/com/MemoryStream.h"
#include "platform/kernel/LastError.h"
#include "platform/user/Apartment.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/ProxyFactories.h"

#include <cstdint>

using sarnet::Apartment;

namespace {

struct Record {
    std::uint32_t magic;
    IID iid;
    // Kept 64 bits wide so the record layout does not depend on pointer size.
    std::uint64_t pointer;
    std::uint32_t ownerThread;
    // The owner lives in the multithreaded apartment: its objects take calls from any thread.
    std::uint32_t ownerMultithreaded;
};
constexpr std::uint32_t kMagic = 0x4D535432; // "MST2"

// Write leaves the position at the end, so both the marshaling and unmarshaling sides seek back to
// the start.
HRESULT rewind(IStream* stream) {
    LARGE_INTEGER start{};
    return stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

// Releases a reference on the owner's thread, as the object expects.
void releaseOn(DWORD owner, IUnknown* object) {
    Apartment::callOn(owner, [object] {
        object->Release();
        return S_OK;
    });
}

} // namespace

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID riid, LPUNKNOWN pUnk, LPSTREAM* ppStm) {
    if (ppStm == nullptr)
        return E_INVALIDARG;
    *ppStm = nullptr;
    if (pUnk == nullptr)
        return E_INVALIDARG;
    void* itf = nullptr;
    // This reference belongs to the record and is given up only when the stream is unmarshaled or
    // writing fails.
    HRESULT hr = pUnk->QueryInterface(riid, &itf);
    if (FAILED(hr))
        return hr;
    auto* stream = sarnet::com::MemoryStream::create();
    const bool multithreaded =
        sarnet::com::Apartment::current() == sarnet::com::ApartmentKind::MultiThreaded;
    const Record record{kMagic, riid, reinterpret_cast<std::uintptr_t>(itf), GetCurrentThreadId(),
                        multithreaded ? 1u : 0u};
    hr = stream->Write(&record, sizeof record, nullptr);
    if (SUCCEEDED(hr))
        hr = rewind(stream);
    if (FAILED(hr)) {
        static_cast<IUnknown*>(itf)->Release();
        stream->Release();
        return hr;
    }
    *ppStm = stream;
    return S_OK;
}

HRESULT CoGetInterfaceAndReleaseStream(LPSTREAM pStm, REFIID iid, LPVOID* ppv) {
    if (pStm == nullptr || ppv == nullptr) {
        if (pStm != nullptr)
            pStm->Release();
        return E_INVALIDARG;
    }
    *ppv = nullptr;
    Record record{};
    ULONG read = 0;
    HRESULT hr = rewind(pStm);
    if (SUCCEEDED(hr))
        hr = pStm->Read(&record, sizeof record, &read);
    // The stream is released before the record is checked, so a bad record still uses up the
    // stream.
    pStm->Release();
    if (FAILED(hr) || read != sizeof record || record.magic != kMagic || record.pointer == 0)
        return E_INVALIDARG;
    auto* itf = reinterpret_cast<IUnknown*>(static_cast<std::uintptr_t>(record.pointer));
    const DWORD owner = record.ownerThread;
    // The pointer is used directly on its own thread, for a multithreaded owner, or when the owner
    // thread has no message queue to run calls on.
    if (owner == GetCurrentThreadId() || record.ownerMultithreaded ||
        !sarnet::MessageQueue::find(owner)) {
        // The pointer is usable here as it is.
        hr = itf->QueryInterface(iid, ppv);
        // The caller keeps only the reference from this QueryInterface.
        itf->Release();
        return hr;
    }
    IUnknown* object = itf;
    // For a different interface the query runs on the owner thread, and the record's reference is
    // dropped there as well.
    if (!(iid == record.iid)) {
        object = nullptr;
        hr = Apartment::callOn(
            owner, [&] { return itf->QueryInterface(iid, reinterpret_cast<void**>(&object)); });
        releaseOn(owner, itf);
        if (FAILED(hr))
            return hr;
    }
    hr = sarnet::ProxyFactories::create(iid, object, owner, ppv);
    // When iid matched, object is the record's pointer, so this also gives up the record's
    // reference.
    releaseOn(owner, object); // a proxy holds its own reference
    return hr;
}
