// Registry speed: value writes and reads per second, alone and grouped in one transaction,
// and the cost of a new prefix's first registry call.
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryTransaction.h"
#include "tests/support/TempPrefix.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// Creates or opens HKCU\Software\Bench with full access in the current prefix; each benchmark
// calls it after making its own TempPrefix.
HKEY benchKey() {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Bench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    return key;
}

std::vector<std::string> valueNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("value" + std::to_string(i));
    }
    return names;
}

// A failed write marks the benchmark as errored through SkipWithError instead of ending the
// process.
void setDword(benchmark::State& state, HKEY key, const std::string& name, DWORD data) {
    if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                       sizeof data) != ERROR_SUCCESS) {
        state.SkipWithError("write failed");
    }
}

void ValueWrite(benchmark::State& state) {
    sarnet::test::TempPrefix prefix;
    HKEY key = benchKey();
    // Writes cycle through 1000 names, so after the first 1000 iterations each write replaces an
    // existing value; n is both the index and the data.
    const auto names = valueNames(1000);
    DWORD n = 0;
    for (auto _ : state) {
        setDword(state, key, names[n % names.size()], n);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
    RegCloseKey(key);
}
BENCHMARK(ValueWrite);

void ValueWriteInTransaction(benchmark::State& state) {
    sarnet::test::TempPrefix prefix;
    HKEY key = benchKey();
    const auto names = valueNames(100);
    DWORD n = 0;
    for (auto _ : state) {
        // One transaction per iteration holds 100 writes and is committed before the next
        // iteration begins.
        sarnet::RegistryTransaction transaction;
        for (const auto& name : names) {
            setDword(state, key, name, n++);
        }
        transaction.commit();
    }
    // Counted per value written, not per transaction, so the rate compares directly with
    // ValueWrite's.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
    RegCloseKey(key);
}
BENCHMARK(ValueWriteInTransaction);

void ValueRead(benchmark::State& state) {
    sarnet::test::TempPrefix prefix;
    HKEY key = benchKey();
    const auto names = valueNames(1000);
    // Every value exists before timing starts, so each read finds one.
    for (const auto& name : names) {
        setDword(state, key, name, 1);
    }
    std::size_t n = 0;
    for (auto _ : state) {
        DWORD data = 0;
        // RegQueryValueExA writes the returned length back into size, so size is reset to 4 in
        // every iteration.
        DWORD size = sizeof data;
        if (RegQueryValueExA(key, names[n++ % names.size()].c_str(), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS) {
            state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations());
    RegCloseKey(key);
}
BENCHMARK(ValueRead);

// The usual pattern of a caller: open a key by path, read one value, close.
void OpenReadClose(benchmark::State& state) {
    sarnet::test::TempPrefix prefix;
    HKEY created = nullptr;
    RegCreateKeyA(HKEY_CLASSES_ROOT,
                  "CLSID\\{5D5F097C-295C-4065-9F6E-C9B96A018310}\\InprocServer32", &created);
    const char path[] = "C:\\WINDOWS\\Downloaded Program Files\\Pellago.dll";
    // sizeof path includes the terminating null, which the REG_SZ value is stored with.
    RegSetValueExA(created, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    RegCloseKey(created);
    for (auto _ : state) {
        HKEY key = nullptr;
        char data[MAX_PATH];
        // Reset to MAX_PATH each time because the query overwrites it with the value's length.
        DWORD size = sizeof data;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT,
                          "CLSID\\{5D5F097C-295C-4065-9F6E-C9B96A018310}\\InprocServer32", 0,
                          KEY_READ, &key) != ERROR_SUCCESS ||
            RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                             &size) != ERROR_SUCCESS) {
            state.SkipWithError("read failed");
        }
        RegCloseKey(key);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OpenReadClose);

// A new prefix: its folders, the registry database and its first key.
void NewPrefix(benchmark::State& state) {
    for (auto _ : state) {
        // Built and destroyed inside the loop, so each iteration pays for the prefix's setup, its
        // first key and its teardown; that is why the unit is milliseconds.
        sarnet::test::TempPrefix prefix;
        HKEY key = nullptr;
        if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\First", &key) != ERROR_SUCCESS) {
            state.SkipWithError("create failed");
        }
        RegCloseKey(key);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NewPrefix)->Unit(benchmark::kMillisecond);

} // namespace
