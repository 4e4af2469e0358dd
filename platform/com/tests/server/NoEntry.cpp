// A module that is no COM server: it exports no DllGetClassObject.
#include "platform/base/Types.h"

SARNET_API int TestModuleWithoutEntryPoints() {
    return 1;
}
