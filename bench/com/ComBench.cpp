// COM calls per second against a registered in-process server: creation by CLSID and by ProgID,
// IDispatch::Invoke by DISPID and by name, and Invoke from another thread through the proxy
// that carries it to the object's apartment.
#include "Tally.h"

#include "platform/com/Com.h"
#include "platform/fs/PathMapper.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Marshaling.h"
#include "platform/user/Messages.h"
#include "tests/support/TempPrefix.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <future>
#include <thread>

namespace {

// Returns a new in-process Tally through IDispatch with one reference that the caller must
// Release. The benchmarks that run in one apartment use it, and so does the owner thread below.
IDispatch* createTally() {
    IDispatch* tally = nullptr;
    CoCreateInstance(CLSID_Tally, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                     reinterpret_cast<void**>(&tally));
    return tally;
}

// Each iteration creates and releases one object, so the figure covers class lookup, construction,
// the IDispatch query and destruction.
void CoCreateInstanceByClsid(benchmark::State& state) {
    for (auto _ : state) {
        IDispatch* tally = createTally();
        benchmark::DoNotOptimize(tally);
        tally->Release();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CoCreateInstanceByClsid);

void CoCreateInstanceByProgId(benchmark::State& state) {
    for (auto _ : state) {
        // The ProgID is resolved inside the loop, so this figure minus CoCreateInstanceByClsid's
        // is the cost of that lookup.
        CLSID clsid{};
        CLSIDFromProgID(u"SarnetBench.Tally", &clsid);
        IDispatch* tally = nullptr;
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                         reinterpret_cast<void**>(&tally));
        tally->Release();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CoCreateInstanceByProgId);

// A VT_I4 holding 1; it owns no allocation, so it never needs VariantClear.
VARIANT one() {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = 1;
    return arg;
}

// Shared by the three Invoke benchmarks: one positional argument and DISPATCH_METHOD. With byName
// false, the DISPID stays 1 and only Invoke is timed. With byName true, GetIDsOfNames for "add"
// runs in every iteration and overwrites the id.
void invokeAdd(benchmark::State& state, IDispatch* tally, bool byName) {
    VARIANT arg = one();
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    LPOLESTR name = const_cast<LPOLESTR>(u"add");
    VARIANT result;
    for (auto _ : state) {
        DISPID id = 1;
        if (byName)
            tally->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
        // Invoke writes its result here, so the VARIANT is emptied before each call; the VT_I4
        // result owns nothing between calls.
        VariantInit(&result);
        tally->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr,
                      nullptr);
        benchmark::DoNotOptimize(result.lVal);
    }
    state.SetItemsProcessed(state.iterations());
}

void InvokeByDispid(benchmark::State& state) {
    IDispatch* tally = createTally();
    invokeAdd(state, tally, false);
    tally->Release();
}
BENCHMARK(InvokeByDispid);

void InvokeByName(benchmark::State& state) {
    IDispatch* tally = createTally();
    invokeAdd(state, tally, true);
    tally->Release();
}
BENCHMARK(InvokeByName);

// The object lives in an apartment thread of its own that pumps its messages; the benchmark
// calls it through a marshalled pointer.
void InvokeByDispidAcrossApartments(benchmark::State& state) {
    std::promise<IStream*> handed;
    DWORD ownerThread = 0;
    // The owner thread enters its own single-threaded apartment and creates the object there. It
    // marshals the pointer into a stream and then drops its own reference; the stream's marshalled
    // reference keeps the object alive until it is unmarshalled.
    std::thread owner([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ownerThread = GetCurrentThreadId();
        IDispatch* tally = createTally();
        IStream* stream = nullptr;
        CoMarshalInterThreadInterfaceInStream(IID_IDispatch, tally, &stream);
        tally->Release();
        // ownerThread is written before set_value, so once get() below returns, the benchmark
        // thread sees the id that PostThreadMessageW needs.
        handed.set_value(stream);
        // Calls through the proxy reach this apartment as messages, so without this loop every
        // Invoke would block. WM_QUIT makes GetMessageW return 0 and ends the loop.
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        CoUninitialize();
    });
    IDispatch* proxy = nullptr;
    // Blocks until the owner hands over the stream, then turns it into a proxy and releases the
    // stream.
    CoGetInterfaceAndReleaseStream(handed.get_future().get(), IID_IDispatch,
                                   reinterpret_cast<void**>(&proxy));
    invokeAdd(state, proxy, false);
    proxy->Release();
    // Posted after the proxy's Release, so the loop still runs while that reference is given back;
    // join then waits for the owner's CoUninitialize.
    PostThreadMessageW(ownerThread, WM_QUIT, 0, 0);
    owner.join();
}
BENCHMARK(InvokeByDispidAcrossApartments);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The prefix lives for the whole run, so the registration below and every benchmark share it.
    sarnet::test::TempPrefix prefix;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Loads the server DLL and calls its DllRegisterServer directly. If loading, lookup or
    // registration fails, no benchmark runs and the exit code is 1.
    const HMODULE server = LoadLibraryA(sarnet::PathMapper::toWindows(SARNET_BENCH_SERVER).c_str());
    auto registerServer =
        server ? reinterpret_cast<HRESULT (*)()>(GetProcAddress(server, "DllRegisterServer"))
               : nullptr;
    if (!registerServer || FAILED(registerServer())) {
        std::fprintf(stderr, "cannot register %s\n", SARNET_BENCH_SERVER);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Unloaded only after every benchmark has released its objects.
    FreeLibrary(server);
    CoUninitialize();
    return 0;
}
