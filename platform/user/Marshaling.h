// Handing an interface pointer to another thread of the process. The stream carries the
// pointer and the thread that owns the object; the receiving thread gets the pointer itself
// when it is the owner (or the owner is no apartment), otherwise a proxy that runs every call
// on the owner's thread.
#pragma once

#include "platform/com/Stream.h"

STDAPI CoMarshalInterThreadInterfaceInStream(REFIID riid, LPUNKNOWN pUnk, LPSTREAM* ppStm);
STDAPI CoGetInterfaceAndReleaseStream(LPSTREAM pStm, REFIID iid, LPVOID* ppv);
