// The page's script engine: one Duktape heap on the page's thread, references that C++ code
// keeps to script values, and the report of errors the script did not catch.
#pragma once

#include <duktape.h>

#include <functional>
#include <memory>
#include <string>

namespace sarnet::host {

class ScriptEngine {
public:
    // Told about every error the script did not catch, as text naming the script line.
    using ErrorReporter = std::function<void(const std::string& report)>;

    explicit ScriptEngine(ErrorReporter reporter);
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    duk_context* context() const { return m_ctx; }
    static ScriptEngine& from(duk_context* ctx);

    // Compiles and runs a script; false (reported) when it failed to compile or threw.
    bool run(const std::string& fileName, const std::string& source);
    // Calls the function below `argumentCount` arguments on the stack with `this` undefined,
    // pops them all, and reports an uncaught error. False when the function threw.
    bool call(duk_idx_t argumentCount);

    // Keeps the value at `index` alive for C++ code; `release` lets it go.
    int retain(duk_idx_t index);
    void push(int reference) const;
    void release(int reference);

    // After host.exit: running script code unwinds and its errors are no longer reported.
    void requestExit() { m_exiting = true; }
    bool exiting() const { return m_exiting; }

    // True while the heap exists; COM objects that outlive the engine check it.
    std::shared_ptr<const bool> liveness() const { return m_alive; }

    // The report of the error value at `index`: "file:line: message" and the stack.
    std::string describeError(duk_idx_t index) const;
    void reportError(duk_idx_t index) const;

private:
    duk_context* m_ctx = nullptr;
    ErrorReporter m_reporter;
    int m_nextReference = 1;
    bool m_exiting = false;
    std::shared_ptr<bool> m_alive;
};

} // namespace sarnet::host
