// The deliverable that holds the utility objects. Every living object holds its lock count,
// so that DllCanUnloadNow reports the deliverable busy while a page still uses one; the
// deliverable's entry points define it.
#pragma once

#include "platform/com/ModuleLock.h"

sarnet::com::ModuleLock& MorvaneModuleLock();
