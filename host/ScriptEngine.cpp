/*
 * Creates one Duktape heap with this engine as the allocator's user data, which is how from finds
 * the engine again for any context. An object in the heap stash maps integer references to values
 * C++ holds on to: retain adds an entry, push reads it and release deletes it. run and call
 * execute script under protection, so a throw comes back as an error value that reportError turns
 * into text for the reporter.
 */
#include "host/ScriptEngine.h"

#include <cstdio>
#include <cstdlib>
#include <regex>

namespace sarnet::host {

namespace {

// In the heap stash, under a hidden key (byte 0xFF first) that scripts cannot reach.
constexpr const char* kReferences = "\377references";

// Duktape's fatal handler must not return, so the process aborts after printing.
void fatal(void* udata, const char* message) {
    std::fprintf(stderr, "pagehost: script engine failure: %s\n", message ? message : "");
    std::abort();
}

// duk_compile consumes source and file name and leaves a function, which is then called with no
// arguments; returning 0 makes duk_safe_call pad its one result with undefined.
duk_ret_t compileAndRun(duk_context* ctx, void* udata) {
    // [source fileName]
    duk_compile(ctx, 0);
    duk_call(ctx, 0);
    return 0;
}

// Only string and number properties are read; any other value, or an index that is not an object,
// gives an empty string.
std::string stringProperty(duk_context* ctx, duk_idx_t index, const char* name) {
    std::string value;
    if (duk_is_object(ctx, index)) {
        duk_get_prop_string(ctx, index, name);
        if (duk_is_string(ctx, -1) || duk_is_number(ctx, -1))
            value = duk_safe_to_string(ctx, -1);
        duk_pop(ctx);
    }
    return value;
}

} // namespace

ScriptEngine::ScriptEngine(ErrorReporter reporter)
    : m_reporter(std::move(reporter)), m_alive(std::make_shared<bool>(true)) {
    m_ctx = duk_create_heap(nullptr, nullptr, nullptr, this, fatal);
    duk_push_heap_stash(m_ctx);
    duk_push_object(m_ctx);
    duk_put_prop_string(m_ctx, -2, kReferences);
    duk_pop(m_ctx);
}

// The liveness flag is cleared before the heap is destroyed, so objects sharing it see the engine
// as gone.
ScriptEngine::~ScriptEngine() {
    *m_alive = false;
    duk_destroy_heap(m_ctx);
}

ScriptEngine& ScriptEngine::from(duk_context* ctx) {
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return *static_cast<ScriptEngine*>(functions.udata);
}

bool ScriptEngine::run(const std::string& fileName, const std::string& source) {
    duk_push_lstring(m_ctx, source.data(), source.size());
    duk_push_string(m_ctx, fileName.c_str());
    // Two values go in and one comes out: on failure it is the error, which is reported and
    // popped; on success it is the script's result, which is popped.
    if (duk_safe_call(m_ctx, compileAndRun, nullptr, 2, 1) != DUK_EXEC_SUCCESS) {
        reportError(-1);
        duk_pop(m_ctx);
        return false;
    }
    duk_pop(m_ctx);
    return true;
}

bool ScriptEngine::call(duk_idx_t argumentCount) {
    if (duk_pcall(m_ctx, argumentCount) != DUK_EXEC_SUCCESS) {
        reportError(-1);
        duk_pop(m_ctx);
        return false;
    }
    duk_pop(m_ctx);
    return true;
}

int ScriptEngine::retain(duk_idx_t index) {
    // The index is made absolute first because pushing the stash and the table shifts every
    // negative index.
    index = duk_normalize_index(m_ctx, index);
    // References start at 1, only grow and are never reused, so a released number cannot name a
    // later value.
    const int reference = m_nextReference++;
    duk_push_heap_stash(m_ctx);
    duk_get_prop_string(m_ctx, -1, kReferences);
    duk_dup(m_ctx, index);
    duk_put_prop_index(m_ctx, -2, static_cast<duk_uarridx_t>(reference));
    duk_pop_2(m_ctx);
    return reference;
}

void ScriptEngine::push(int reference) const {
    duk_push_heap_stash(m_ctx);
    duk_get_prop_string(m_ctx, -1, kReferences);
    duk_get_prop_index(m_ctx, -1, static_cast<duk_uarridx_t>(reference));
    duk_remove(m_ctx, -2);
    // Each remove takes the item just below the value, first the table, then the stash, leaving
    // only the value.
    duk_remove(m_ctx, -2);
}

void ScriptEngine::release(int reference) {
    duk_push_heap_stash(m_ctx);
    duk_get_prop_string(m_ctx, -1, kReferences);
    duk_del_prop_index(m_ctx, -1, static_cast<duk_uarridx_t>(reference));
    duk_pop_2(m_ctx);
}

std::string ScriptEngine::describeError(duk_idx_t index) const {
    index = duk_normalize_index(m_ctx, index);
    std::string message;
    std::string stack;
    if (duk_is_error(m_ctx, index)) {
        stack = stringProperty(m_ctx, index, "stack");
        duk_dup(m_ctx, index);
        message = duk_safe_to_string(m_ctx, -1);
        duk_pop(m_ctx);
    } else {
        duk_dup(m_ctx, index);
        message = std::string("uncaught: ") + duk_safe_to_string(m_ctx, -1);
        duk_pop(m_ctx);
    }
    // The script line is the first frame of the stack that names a script file; an error
    // raised by the host itself has the host's own frame first.
    std::string where;
    // Example: in a stack with "(host/PersonActions.cpp:99)" before "(page.js:12)", the first
    // frame contains ".c" and is skipped, so the place is page.js:12.
    static const std::regex frame(R"(\(([^()]+):(\d+)\))");
    std::smatch match;
    std::string rest = stack;
    while (std::regex_search(rest, match, frame)) {
        const std::string file = match[1];
        if (file.find(".c") == std::string::npos || file.ends_with(".js")) {
            where = file + ":" + match[2].str();
            break;
        }
        rest = match.suffix();
    }
    if (where.empty()) {
        const std::string file = stringProperty(m_ctx, index, "fileName");
        const std::string line = stringProperty(m_ctx, index, "lineNumber");
        if (!file.empty() && !line.empty())
            where = file + ":" + line;
    }
    std::string report = where.empty() ? message : where + ": " + message;
    // The stack is added only when it says more than the message itself.
    if (!stack.empty() && stack != message)
        report += "\n" + stack;
    return report;
}

void ScriptEngine::reportError(duk_idx_t index) const {
    // After requestExit, the errors raised by unwinding are dropped.
    if (m_exiting)
        return;
    const std::string report = describeError(index);
    if (m_reporter)
        m_reporter(report);
}

} // namespace sarnet::host
