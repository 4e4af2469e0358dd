// The script error of a failed COM call: its text carries the HRESULT as 0x........ and the
// description the object gave (EXCEPINFO or the thread's error info), and the error object
// carries them as `number` (the HRESULT as a signed 32-bit value, as the browser's engine
// reports it), `hresult` and `description`.
#pragma once

#include "platform/com/Com.h"

#include <duktape.h>

#include <string>

namespace sarnet::host {

class ScriptError {
public:
    // The error of a call of `member` that failed with `hr`; reads and clears the EXCEPINFO
    // (when hr is DISP_E_EXCEPTION) and the thread's error info.
    static ScriptError fromCall(const std::string& member, HRESULT hr, EXCEPINFO* info);
    // An error of the host itself, with an HRESULT when there is one.
    ScriptError(std::string message, HRESULT hr = S_OK, std::string description = {});

    const std::string& message() const { return m_message; }
    HRESULT hresult() const { return m_hr; }
    const std::string& description() const { return m_description; }

    // Pushes the error object; the caller throws it once its own C++ objects are gone.
    void push(duk_context* ctx) const;

    static std::string hex(HRESULT hr);

private:
    std::string m_message;
    HRESULT m_hr;
    std::string m_description;
};

} // namespace sarnet::host
