// Base of every object an HINTERNET names: sessions, connections, requests, opened URLs.
#pragma once

#include "platform/inet/WinInet.h"

#include <string>

namespace sarnet {

class InternetHandle {
public:
    virtual ~InternetHandle() = default;

    // INTERNET_HANDLE_TYPE_*.
    virtual DWORD handleType() const = 0;

    // Options common to every handle; subclasses answer their own first and fall back here.
    // Both return false with the last error set.
    virtual bool setOption(DWORD option, const void* buffer, DWORD length);
    virtual bool queryOption(DWORD option, void* buffer, LPDWORD length) const;

    DWORD_PTR context() const { return m_context; }
    void setContext(DWORD_PTR context) { m_context = context; }

protected:
    // Writes a DWORD option result with the platform's buffer rules.
    static bool answerDword(DWORD value, void* buffer, LPDWORD length);
    // Writes a string option result; the length counts the terminator when it does not fit.
    static bool answerString(const std::string& value, void* buffer, LPDWORD length);
    static bool readDword(const void* buffer, DWORD length, DWORD& value);
    // readDword into a setting (a DWORD or an atomic one), which stays as it was on failure.
    template <typename Setting>
    static bool storeDword(const void* buffer, DWORD length, Setting& setting) {
        DWORD value = 0;
        if (!readDword(buffer, length, value)) {
            return false;
        }
        setting = value;
        return true;
    }

private:
    DWORD_PTR m_context = 0;
};

} // namespace sarnet
