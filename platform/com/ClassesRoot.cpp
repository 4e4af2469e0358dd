#include "platform/com/ClassesRoot.h"

#include "platform/registry/Registry.h"

#include <vector>

namespace sarnet::com {

namespace {

// Closes the key when the read is done.
class OpenKey {
public:
    explicit OpenKey(const std::string& subKey) {
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~OpenKey() {
        if (m_key)
            RegCloseKey(m_key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

std::optional<std::string> ClassesRoot::readString(const std::string& subKey,
                                                   const char* valueName) {
    OpenKey key(subKey);
    if (!key.get())
        return std::nullopt;
    // The value may change between asking its size and reading it; try again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExA(key.get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return std::nullopt;
        std::vector<BYTE> data(size + 1);
        DWORD got = size;
        LONG result = RegQueryValueExA(key.get(), valueName, nullptr, &type, data.data(), &got);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        std::string text(reinterpret_cast<const char*>(data.data()), got);
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }
    return std::nullopt;
}

bool ClassesRoot::keyExists(const std::string& subKey) {
    return OpenKey(subKey).get() != nullptr;
}

} // namespace sarnet::com
