// A small module for the module and resource tests: two exports and embedded resources.
#include "platform/kernel/Module.h"

SARNET_API int KernelTestAnswer() {
    return 42;
}

// How a module finds its own handle: from an address inside itself.
SARNET_API HMODULE KernelTestOwnModule() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&KernelTestOwnModule), &self);
    return self;
}
