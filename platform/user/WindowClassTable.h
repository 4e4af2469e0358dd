// The process's registered window classes, found by name (case-insensitively) or by atom.
#pragma once

#include "platform/user/WindowClass.h"

#include <memory>

namespace sarnet {

class WindowClassTable {
public:
    // A class name as the calls give it: an atom, or a string.
    struct Key {
        ATOM atom = 0;
        std::u16string name;
    };
    static Key keyFromAnsi(LPCSTR name);
    static Key keyFromWide(LPCWSTR name);

    // The new class's atom, or 0 with the error code in `error`.
    static ATOM add(WindowClass cls, DWORD& error);
    // The class for `instance`, else a class of that name registered by any module.
    static std::shared_ptr<const WindowClass> find(const Key& key, HINSTANCE instance);
    // ERROR_SUCCESS, ERROR_CLASS_DOES_NOT_EXIST or ERROR_CLASS_HAS_WINDOWS.
    static DWORD remove(const Key& key, HINSTANCE instance);
};

} // namespace sarnet
