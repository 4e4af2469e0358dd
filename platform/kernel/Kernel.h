// The kernel services in one include: handles, last error, threads, synchronisation, time,
// memory, system messages, modules, resources, processes and the version.
#pragma once

#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Memory.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/Synchronization.h"
#include "platform/kernel/SystemMessage.h"
#include "platform/kernel/SystemTime.h"
#include "platform/kernel/Threading.h"
#include "platform/kernel/Version.h"
