// Icons loaded from a module's icon resources. Icons of a module are shared: loading the same
// resource twice gives the same handle, and they live as long as the process.
#pragma once

#include "platform/user/Windowing.h"

SARNET_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
SARNET_API HICON LoadIconA(HINSTANCE instance, LPCSTR name);
SARNET_API BOOL DestroyIcon(HICON icon);
