// The process-wide table of HINTERNET handles. A handle keeps its object alive until
// InternetCloseHandle; closing a handle also closes the handles opened under it, so a caller
// may close parent and children in any order.
#pragma once

#include "platform/inet/InternetHandle.h"

#include <memory>

namespace sarnet {

class InternetHandleTable {
public:
    // `parent` is the handle the object was opened under, or null.
    static HINTERNET insert(std::shared_ptr<InternetHandle> object, HINTERNET parent);
    static std::shared_ptr<InternetHandle> lookup(HINTERNET handle);
    // Drops the handle and its descendants; false (and ERROR_INVALID_HANDLE) when it names
    // nothing.
    static bool close(HINTERNET handle);

    // The object of `handle` as T; null with ERROR_INVALID_HANDLE when the handle names
    // nothing, or ERROR_INTERNET_INCORRECT_HANDLE_TYPE when it names another kind.
    template <typename T>
    static std::shared_ptr<T> get(HINTERNET handle) {
        auto object = lookup(handle);
        if (object == nullptr) {
            failInvalid();
            return nullptr;
        }
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (typed == nullptr) {
            failWrongType();
        }
        return typed;
    }

private:
    static void failInvalid();
    static void failWrongType();
};

} // namespace sarnet
