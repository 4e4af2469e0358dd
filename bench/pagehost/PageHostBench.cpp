// Prints how long pagehost takes from its start to the first method call of a control (the
// whole run of a page that makes one call), and how fast a script calls a control's methods
// and properties (100,000 calls each).
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using sarnet::test::ProgramRun;

// Writes the text to a file of that name in the prefix folder and returns the file's path.
std::filesystem::path writeScript(const sarnet::test::TempPrefix& prefix, const char* name,
                                  const std::string& text) {
    const auto path = prefix.path() / name;
    std::ofstream(path) << text;
    return path;
}

} // namespace

int main() {
    sarnet::test::TempPrefix prefix;
    const auto bin = sarnet::test::buildBin();
    // Registers the probe control silently; on failure it prints regsvr32's error output and stops
    // before any timing.
    ProgramRun reg(bin / "regsvr32", {"/s", SARNET_PROBE_MODULE});
    if (reg.exitCode() != 0) {
        std::fprintf(stderr, "cannot register the probe control: %s\n", reg.errors().c_str());
        return 1;
    }

    const auto first = writeScript(prefix, "first.js",
                                   "var p = new ActiveXObject('Sarnet.Probe');\np.Add(1, 2);\n");
    constexpr int kRuns = 20;
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        // The clock wraps the ProgramRun construction, and the exit code is read right after it.
        // Each sample therefore spans the whole pagehost process: start, creating the object, the
        // one Add call, and exit.
        const auto start = std::chrono::steady_clock::now();
        ProgramRun run(bin / "pagehost", {first.string()});
        const auto end = std::chrono::steady_clock::now();
        if (run.exitCode() != 0) {
            std::fprintf(stderr, "pagehost failed: %s\n", run.errors().c_str());
            return 1;
        }
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // Sorted so that median, best and worst are read by index; with 20 runs the median is
    // times[10], the upper of the two middle values.
    std::sort(times.begin(), times.end());
    std::printf("pagehost start to first method call (whole run, %d runs): median %.1f ms, "
                "best %.1f ms, worst %.1f ms\n",
                kRuns, times[times.size() / 2], times.front(), times.back());

    // These rates are measured inside the script with Date.now, so pagehost's start and exit fall
    // outside them.
    const auto calls = writeScript(
        prefix, "calls.js",
        "var p = new ActiveXObject('Sarnet.Probe');\n"
        "var n = 100000, sum = 0, t0 = Date.now();\n"
        "for (var i = 0; i < n; i++) sum += p.Add(i, 1);\n"
        "var t1 = Date.now();\n"
        "for (var i = 0; i < n; i++) p.Title = 'row ' + i;\n"
        "var t2 = Date.now();\n"
        "for (var i = 0; i < n; i++) sum += p.Title.length;\n"
        "var t3 = Date.now();\n"
        "var rows = [1, 'a', 2, 'b'];\n"
        "for (var i = 0; i < n; i++) sum += p.Length(rows);\n"
        "var t4 = Date.now();\n"
        "function rate(ms) { return ms + ' ms (' + Math.round(n / Math.max(ms, 1) * 1000) + "
        "' calls/s)'; }\n"
        "console.log('100,000 method calls (Add): ' + rate(t1 - t0));\n"
        "console.log('100,000 property puts (Title): ' + rate(t2 - t1));\n"
        "console.log('100,000 property gets (Title): ' + rate(t3 - t2));\n"
        "console.log('100,000 calls passing a script array (Length): ' + rate(t4 - t3));\n");
    // The script prints its four rates. For example, 250 ms for 100,000 calls gives 400,000
    // calls/s, and Math.max stops a 0 ms loop from dividing by zero.
    ProgramRun run(bin / "pagehost", {calls.string()});
    if (run.exitCode() != 0) {
        std::fprintf(stderr, "pagehost failed: %s\n", run.errors().c_str());
        return 1;
    }
    // The script's console output is passed through unchanged.
    std::printf("%s", run.output().c_str());
    return 0;
}
