// A module that loads but offers none of the registration entry points.
#include "platform/base/Errors.h"

STDAPI DllCanUnloadNow() {
    return S_OK;
}
