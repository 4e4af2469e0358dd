// The handle of InternetOpenUrlA for a file: URL: the file, mapped through the prefix, read
// like a download.
#pragma once

#include "platform/inet/InternetHandle.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace sarnet {

class FileUrlRequest : public InternetHandle {
public:
    // The local file a file: URL names ("file:///C:/dir/a.txt", "file://C:\dir\a.txt",
    // "file:C:/dir/a.txt", with %XX escapes); std::nullopt when it names none.
    static std::optional<std::filesystem::path> localPath(std::string_view url);
    // Opens the file; null with the last error set when it cannot be read.
    static std::shared_ptr<FileUrlRequest> open(std::string_view url);

    DWORD handleType() const override { return INTERNET_HANDLE_TYPE_FILE_REQUEST; }

    bool read(void* buffer, DWORD size, LPDWORD done);
    DWORD setFilePointer(LONG distance, DWORD method);

private:
    FileUrlRequest(std::ifstream in, std::uint64_t size);

    std::mutex m_mutex;
    std::ifstream m_in;
    std::uint64_t m_size;
};

} // namespace sarnet
