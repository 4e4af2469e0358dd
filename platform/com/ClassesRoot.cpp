/*
 * Wraps the registry API for string values under HKEY_CLASSES_ROOT. Reads go through OpenKey,
 * which opens a key with KEY_READ and closes it when it leaves scope. readString asks for the
 * value's size and then reads it, retrying up to four times if the value grows in between.
 * writeString creates the key path if needed, and deleteTree removes a key depth-first.
 */
#include "platform/com/ClassesRoot.h"

#include "platform/registry/Registry.h"

#include <vector>

namespace sarnet::com {

namespace {

// Closes the key when the read is done.
class OpenKey {
public:
    // If the open fails, the handle stays null; get() reports that and the destructor then closes
    // nothing.
    explicit OpenKey(const std::string& subKey) {
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~OpenKey() {
        if (m_key)
            RegCloseKey(m_key);
    }
    // Copying is deleted so that exactly one object closes each handle.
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
        // The value grew after its size was read; the next attempt asks for the new size. After
        // four such attempts the result is nothing.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        // got is the byte count the second call actually wrote, which includes any stored
        // terminators.
        std::string text(reinterpret_cast<const char*>(data.data()), got);
        // Only trailing zeros are dropped: a stored "abc" with its terminator reads as got = 4 and
        // becomes "abc", while zeros earlier in the data stay.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }
    return std::nullopt;
}

bool ClassesRoot::keyExists(const std::string& subKey) {
    return OpenKey(subKey).get() != nullptr;
}

LONG ClassesRoot::writeString(const std::string& subKey, const char* valueName,
                              const std::string& value) {
    HKEY key = nullptr;
    // RegCreateKeyExA opens the key if it exists and creates any missing keys along the path.
    LONG result = RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    // The size includes the terminating zero, so "abc" is stored as 4 bytes.
    result = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return result;
}

LONG ClassesRoot::deleteTree(const std::string& subKey) {
    // Child names are all collected, and the key is closed, before anything is deleted. This way
    // no enumeration index shifts under a deletion. RegDeleteKeyA cannot remove a key that still
    // has subkeys, so children go first.
    std::vector<std::string> children;
    {
        OpenKey key(subKey);
        if (!key.get())
            return ERROR_SUCCESS;
        for (DWORD index = 0;; ++index) {
            char name[256];
            DWORD length = sizeof name;
            if (RegEnumKeyExA(key.get(), index, name, &length, nullptr, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS)
                break;
            // length is the character count of the name without its terminator.
            children.emplace_back(name, length);
        }
    }
    for (const std::string& child : children) {
        // The first child that fails stops the walk; children removed before it stay removed.
        if (const LONG result = deleteTree(subKey + "\\" + child); result != ERROR_SUCCESS)
            return result;
    }
    const LONG result = RegDeleteKeyA(HKEY_CLASSES_ROOT, subKey.c_str());
    // A key that vanished between enumeration and deletion still counts as removed.
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

} // namespace sarnet::com
