// An open file behind a file handle (or behind a stdio stream opened by Windows path).
#pragma once

#include "platform/fs/ShareTable.h"
#include "platform/kernel/KernelObject.h"

#include <filesystem>
#include <memory>

namespace sarnet {

class FileObject : public KernelObject {
public:
    struct Request {
        std::filesystem::path path;
        DWORD access = 0;
        DWORD share = 0;
        DWORD disposition = 0;
        DWORD flagsAndAttributes = 0;
        bool append = false;
    };

    // Opens or creates the file as the request says. On failure: nullptr and the error in
    // `error`. On success `error` is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS
    // found the file there, otherwise ERROR_SUCCESS.
    static std::shared_ptr<FileObject> open(const Request& request, DWORD& error);

    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;
    ~FileObject() override;

    int descriptor() const { return m_fd; }
    bool canRead() const { return ShareTable::readsData(m_access); }
    bool canWrite() const { return ShareTable::writesData(m_access); }

private:
    FileObject(int fd, DWORD access, std::uint64_t ticket, std::filesystem::path deleteOnClose);

    int m_fd;
    DWORD m_access;
    std::uint64_t m_ticket;
    std::filesystem::path m_deleteOnClose;
};

} // namespace sarnet
