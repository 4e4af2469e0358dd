/*
 * Keeps each thread's last response error code and text. A thread reads only what it set itself,
 * and the reference text() returns stays valid until that thread's next set.
 */
#include "platform/inet/LastResponseInfo.h"

namespace sarnet {
namespace {

struct Info {
    DWORD error = 0;
    std::string text;
};

Info& current() {
    thread_local Info info;
    return info;
}

} // namespace

void LastResponseInfo::set(DWORD error, std::string text) {
    current().error = error;
    current().text = std::move(text);
}

DWORD LastResponseInfo::error() {
    return current().error;
}

const std::string& LastResponseInfo::text() {
    return current().text;
}

} // namespace sarnet
