// The request relay against a plain client, in one run: throughput of one control relaying
// 5,000 POSTs of 1 KiB to a loopback keep-alive server, the same exchanges from libcurl on five
// threads, the TCP connections each opened, and how soon waitForResponse returns once an answer
// is there.
#include "relay/CRSThreadPool.h"

#include "platform/com/Com.h"
#include "platform/com/ComPtr.h"
#include "platform/inet/tests/LoopbackServer.h"
#include "platform/user/MessageBoxHandler.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using sarnet::com::ComPtr;
using sarnet::test::LoopbackServer;

constexpr int kRequests = 5000;
// kRequests / kThreads divides exactly, giving 1000 requests per libcurl thread.
constexpr int kThreads = 5;
// Latency is sampled with only one request in flight at a time.
constexpr int kLatencySamples = 300;
constexpr int kRounds = 3;

const std::string& payload() {
    // "study=" is 6 characters, so the 1018 'x' characters make exactly 1024 bytes; the string is
    // built once and shared by every client.
    static const std::string data = "study=" + std::string(1024 - 6, 'x');
    return data;
}

// A keep-alive server that answers every POST with a short body and notes when it answered.
struct Server {
    Server() {
        // Routes are set before start(). A body of any length other than the payload's gets "bad",
        // which both the relay's length-2 check and curl's body check reject.
        server.routes().Post("/svc", [this](const httplib::Request& q, httplib::Response& r) {
            r.set_content(q.body.size() == payload().size() ? "ok" : "bad", "text/plain");
            // Stored as raw steady-clock ticks in an atomic, because the handler runs on a server
            // thread while latencies() reads the value from the main thread.
            answered.store(Clock::now().time_since_epoch().count());
        });
        server.start();
    }
    LoopbackServer server;
    std::atomic<Clock::rep> answered{0};
};

// The relay control, called by name through IDispatch as a page script does (the names are
// looked up once, as a script engine caches them).
class Control {
public:
    // Resolves the ProgID and looks up each name once. m_ids keeps the order of this list, so
    // index 0 is startRequest and index 4 is endResponse, as invoke callers use them. If creation
    // fails, every id stays DISPID_UNKNOWN and valid() is false.
    Control() {
        CLSID clsid{};
        CLSIDFromProgID(u"Pellago.VODuridControl", &clsid);
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, m_object.putVoid());
        for (const char16_t* name :
             {u"startRequest", u"waitForResponse", u"getData", u"getStatus", u"endResponse"}) {
            LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
            DISPID id = DISPID_UNKNOWN;
            if (m_object)
                m_object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
            m_ids.push_back(id);
        }
    }
    bool valid() const { return m_object.get() != nullptr; }

    void start(const std::u16string& id, const std::u16string& context, const std::u16string& url,
               const std::u16string& data) {
        // IDispatch takes positional arguments in reverse order: args[4] is the first (the id) and
        // args[0] is the trailing integer 0.
        VARIANT args[5];
        args[4] = text(id);
        args[3] = text(context);
        args[2] = text(url);
        args[1] = text(data);
        VariantInit(&args[0]);
        args[0].vt = VT_I4;
        args[0].lVal = 0;
        invoke(0, args, 5, nullptr);
        // Frees the four BSTRs; clearing the VT_I4 releases nothing.
        for (VARIANT& arg : args)
            VariantClear(&arg);
    }
    // True only when the returned VARIANT_BOOL is VARIANT_TRUE.
    bool wait() { return call(1).boolVal == VARIANT_TRUE; }
    // The front response's data (its length), its status, and then ends it.
    size_t take(LONG& status) {
        VARIANT data = call(2);
        // A result that is not a string counts as length 0. A served "ok" gives 2, which relayRun
        // requires together with status 0.
        const size_t length = data.vt == VT_BSTR ? SysStringLen(data.bstrVal) : 0;
        VariantClear(&data);
        status = call(3).lVal;
        call(4);
        return length;
    }

private:
    static VARIANT text(const std::u16string& value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        // Allocated with an explicit length, so the BSTR copies the string's full size.
        v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        return v;
    }
    VARIANT call(size_t which) {
        VARIANT result;
        VariantInit(&result);
        invoke(which, nullptr, 0, &result);
        return result;
    }
    // Every name is invoked as a method; calls without arguments pass a null array with a count of
    // 0.
    void invoke(size_t which, VARIANT* args, UINT count, VARIANT* result) {
        DISPPARAMS parameters = {args, nullptr, count, 0};
        m_object->Invoke(m_ids[which], IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                         result, nullptr, nullptr);
    }

    ComPtr<IDispatch> m_object;
    std::vector<DISPID> m_ids;
};

std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// CPU time of the whole process (clients and server): on a busy machine a steadier measure of
// the work per request than the time that passes.
double processCpuSeconds() {
    timespec now{};
    // Counts the CPU time of every thread in the process, the loopback server's included; for
    // example, 2 s over 5000 requests is 400 us each.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    // completed counts only answers the client judged correct; connections is the server's count
    // at the end of the run.
    int completed = 0;
    size_t connections = 0;
};

Run relayRun() {
    Server server;
    Control control;
    Run run;
    if (!control.valid())
        return run;
    const std::u16string context = wide(server.server.url("/"));
    const std::u16string data = wide(payload());
    const double cpuBegin = processCpuSeconds();
    const auto begin = Clock::now();
    // Every request is started before any is awaited, so up to 5000 can be pending and the relay
    // alone decides how many connections it opens.
    for (int i = 0; i < kRequests; ++i)
        control.start(wide(std::to_string(i)), context, u"svc", data);
    // A false wait ends the loop early, leaving completed below kRequests.
    for (int i = 0; i < kRequests && control.wait(); ++i) {
        LONG status = 1;
        if (control.take(status) == 2 && status == 0)
            ++run.completed;
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    run.cpuSeconds = processCpuSeconds() - cpuBegin;
    // The number of connections the server saw during this run, which is reported against the goal
    // of at most 5.
    run.connections = server.server.connections();
    return run;
}

// The same requests handed straight to a pool of workers: what the page's calls add shows as
// the difference to the control's figure.
Run workersRun() {
    Server server;
    Run run;
    CRSResponseQueue queue;
    CRSThreadPool pool;
    // If the pool does not start, an empty Run with completed 0 is returned.
    if (!pool.Start(&queue))
        return run;
    const std::string context = server.server.url("/");
    const double cpuBegin = processCpuSeconds();
    const auto begin = Clock::now();
    // The same id, path, context, 0 and payload the control's startRequest receives, but handed
    // straight to the pool.
    for (int i = 0; i < kRequests; ++i)
        pool.Dispatch(
            std::make_unique<CRSRequest>(std::to_string(i), "svc", context, 0, payload()));
    // Each wait may last up to 60 seconds; a timeout ends the loop.
    for (int i = 0; i < kRequests && queue.WaitForResponse(std::chrono::seconds(60)); ++i) {
        if (queue.Front()->m_status == 0)
            ++run.completed;
        queue.RemoveFront();
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    run.cpuSeconds = processCpuSeconds() - cpuBegin;
    run.connections = server.server.connections();
    // Stopped after the figures are taken, so shutting down the workers is not timed.
    pool.Stop();
    return run;
}

// libcurl write callback: appends each chunk to the thread's body and returns the full byte count,
// which tells libcurl the data was taken.
size_t collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The same exchanges as the relay's: HTTP/1.0 POSTs with keep-alive, one handle per thread.
Run curlRun() {
    Server server;
    Run run;
    std::atomic<int> completed{0};
    const std::string url = server.server.url("/svc");
    const double cpuBegin = processCpuSeconds();
    const auto begin = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The threads capture url and completed by reference; both outlive the threads because
        // they are joined before curlRun returns.
        threads.emplace_back([&] {
            // One easy handle per thread, reused for all of that thread's requests, so libcurl can
            // keep its connection open between them.
            CURL* easy = curl_easy_init();
            curl_slist* headers =
                curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
            headers = curl_slist_append(headers, "Connection: Keep-Alive");
            headers = curl_slist_append(headers, "Accept: */*");
            std::string body;
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            // HTTP/1.0 keeps a connection open only when the request asks for it, hence the
            // Keep-Alive header added above.
            curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy, CURLOPT_USERAGENT, "VODurid");
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, payload().data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload().size()));
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
            for (int i = 0; i < kRequests / kThreads; ++i) {
                // Cleared each time, so the check below sees only this answer's body.
                body.clear();
                if (curl_easy_perform(easy) == CURLE_OK && body == "ok")
                    ++completed;
            }
            curl_slist_free_all(headers);
            curl_easy_cleanup(easy);
        });
    }
    for (auto& thread : threads)
        thread.join();
    run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    run.cpuSeconds = processCpuSeconds() - cpuBegin;
    run.completed = completed;
    run.connections = server.server.connections();
    return run;
}

// From the server's answer to the page's waitForResponse returning, one request at a time:
// an upper bound of the delay from the answer's arrival in the queue.
std::vector<double> latencies() {
    Server server;
    Control control;
    std::vector<double> microseconds;
    if (!control.valid())
        return microseconds;
    const std::u16string context = wide(server.server.url("/"));
    const std::u16string data = wide(payload());
    for (int i = 0; i < kLatencySamples; ++i) {
        // Only one request is in flight, so when wait returns, server.answered holds the time this
        // request was answered.
        control.start(u"one", context, u"svc", data);
        if (!control.wait())
            break;
        const auto returned = Clock::now().time_since_epoch().count();
        // The difference of two tick counts is turned back into a steady_clock duration and then
        // into microseconds.
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(Clock::duration(returned - server.answered))
                .count());
        LONG status = 0;
        // The response is read and ended after the time is taken, so that work is not in the
        // sample.
        control.take(status);
    }
    std::sort(microseconds.begin(), microseconds.end());
    return microseconds;
}

double at(const std::vector<double>& sorted, double fraction) {
    // Picks index floor(fraction × (n − 1)): with 300 samples, 0.9 picks index 269 and 0.5 picks
    // index 149; an empty list gives 0.
    return sorted.empty() ? 0 : sorted[static_cast<size_t>(fraction * (sorted.size() - 1))];
}

} // namespace

int main() {
    sarnet::test::TempPrefix prefix;
    // Failures would show message boxes; count them instead.
    std::atomic<int> boxes{0};
    // Each box is counted and answered with 1 instead of waiting for a user; the handler is
    // installed before the DLL is registered and loaded.
    sarnet::MessageBoxHandler::install([&](HWND, const std::string&, const std::string&, UINT) {
        ++boxes;
        return 1;
    });
    // The control's DLL is registered with regsvr32 /s before anything else; on failure the
    // program exits with 1.
    const sarnet::test::ProgramRun registration(
        sarnet::test::buildBin() / "regsvr32",
        {"/s", (sarnet::test::buildBin() / "Pellago.dll").string()});
    if (registration.exitCode() != 0) {
        std::fprintf(stderr, "cannot register Pellago.dll\n");
        return 1;
    }
    // The main thread becomes a single-threaded apartment, and libcurl is initialised once before
    // any of its threads start.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    // The machine is shared: alternate the two clients and keep each one's best round.
    Run relay;
    Run workers;
    Run plain;
    const auto keepBest = [](Run& best, const Run& round) {
        // The first round always replaces the default Run, whose completed is 0; later rounds
        // replace it only when they are faster.
        if (best.completed == 0 || round.seconds < best.seconds)
            best = round;
    };
    for (int round = 0; round < kRounds; ++round) {
        keepBest(relay, relayRun());
        keepBest(workers, workersRun());
        keepBest(plain, curlRun());
    }
    // Latency is measured once, after all the throughput rounds.
    const std::vector<double> delays = latencies();

    const double relayRate = relay.completed / relay.seconds;
    const double plainRate = plain.completed / plain.seconds;
    std::printf("best of %d rounds each\n", kRounds);
    std::printf("relay: %d of %d POSTs of %zu bytes in %.3f s: %.0f requests/s, %zu TCP "
                "connections (goal: at most 5)\n",
                relay.completed, kRequests, payload().size(), relay.seconds, relayRate,
                relay.connections);
    std::printf("relay workers alone (no page calls): %d in %.3f s: %.0f requests/s\n",
                workers.completed, workers.seconds, workers.completed / workers.seconds);
    std::printf("libcurl, %d threads: %d of %d in %.3f s: %.0f requests/s, %zu TCP connections\n",
                kThreads, plain.completed, kRequests, plain.seconds, plainRate, plain.connections);
    std::printf("relay / libcurl throughput: %.2f (goal: 0.9 or better)\n", relayRate / plainRate);
    const auto cpuPerRequest = [](const Run& run) {
        // Microseconds of process CPU per completed request, or 0 when none completed.
        return run.completed > 0 ? run.cpuSeconds * 1e6 / run.completed : 0.0;
    };
    std::printf("CPU per request, server included: relay %.0f us, workers alone %.0f us, "
                "libcurl %.0f us\n",
                cpuPerRequest(relay), cpuPerRequest(workers), cpuPerRequest(plain));
    std::printf("answer to waitForResponse return, %zu samples: median %.0f us, 90%% %.0f us, "
                "max %.0f us (goal: median under 1000 us)\n",
                delays.size(), at(delays, 0.5), at(delays, 0.9),
                delays.empty() ? 0 : delays.back());
    if (boxes > 0)
        std::printf("message boxes shown: %d\n", boxes.load());

    // Torn down in the reverse order of the initialisation above.
    curl_global_cleanup();
    CoUninitialize();
    return 0;
}
