// The tests hold the utility objects in the test program itself: its module lock.
#include "utility/MorvaneModule.h"

sarnet::com::ModuleLock& MorvaneModuleLock() {
    static sarnet::com::ModuleLock lock;
    return lock;
}
