// The module lock the tests create utility objects under, as the deliverable's class objects
// create them under Morvane.dll's.
#pragma once

#include "platform/com/ModuleLock.h"

namespace morvane::test {

inline sarnet::com::ModuleLock& testModule() {
    static sarnet::com::ModuleLock lock;
    return lock;
}

} // namespace morvane::test
