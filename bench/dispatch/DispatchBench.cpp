// IDispatch::Invoke per second through DispatchImpl: by DISPID, and by name with the
// GetIDsOfNames a script engine does first.
#include "Counter.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchImpl.h"

#include <benchmark/benchmark.h>

namespace {

// Lives on each benchmark's stack. AddRef and Release return constants and delete nothing, and
// QueryInterface refuses every interface, so only the DispatchImpl paths are measured.
class Counter final : public sarnet::com::DispatchImpl<ICounter> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppvObject) override {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Add(LONG lValue, LONG* plTotal) override {
        *plTotal = m_total += lValue;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Store(BSTR bstrName, LONG lValue, VARIANT_BOOL vbFlag) override {
        // Folds all three arguments into the total: a name of 8 characters with lValue 12 and
        // vbFlag 0 adds 8 + 12 + 0 = 20.
        m_total += static_cast<LONG>(SysStringLen(bstrName)) + lValue + vbFlag;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Total(LONG* plTotal) override {
        *plTotal = m_total;
        return S_OK;
    }

private:
    LONG m_total = 0;
};

void addArgs(VARIANT& arg) {
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = 1;
}

void InvokeByDispid(benchmark::State& state) {
    Counter counter;
    VARIANT arg;
    addArgs(arg);
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    VARIANT result;
    for (auto _ : state) {
        VariantInit(&result);
        // DISPID 1 is passed directly with LCID 0; the result is emptied before each call because
        // Invoke writes into it.
        counter.Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(result.lVal);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InvokeByDispid);

void InvokeByName(benchmark::State& state) {
    Counter counter;
    VARIANT arg;
    addArgs(arg);
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    VARIANT result;
    LPOLESTR name = const_cast<LPOLESTR>(u"add");
    for (auto _ : state) {
        DISPID id = 0;
        // The name lookup runs in every iteration, so its cost is added to every Invoke.
        counter.GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
        VariantInit(&result);
        counter.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(result.lVal);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InvokeByName);

// Three arguments that all need converting, as a script passes them.
void InvokeWithConversions(benchmark::State& state) {
    Counter counter;
    VARIANT args[3];
    for (auto& a : args) {
        VariantInit(&a);
    }
    args[2].vt = VT_BSTR; // reverse order: bstrName
    args[2].bstrVal = SysAllocString(u"worklist");
    // Per the reverse order noted above, lValue arrives as a double and vbFlag (args[0]) as a
    // VT_I4, so both need converting on every call.
    args[1].vt = VT_R8;
    args[1].dblVal = 12.0;
    args[0].vt = VT_I4;
    args[0].lVal = 1;
    DISPPARAMS params = {args, nullptr, 3, 0};
    for (auto _ : state) {
        // No result VARIANT is requested, so nothing needs clearing inside the loop.
        counter.Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
    // Only the BSTR owns memory; the other two arguments are plain numbers.
    VariantClear(&args[2]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InvokeWithConversions);

} // namespace

BENCHMARK_MAIN();
