// What OLE reads about a class from its registration under HKCR\CLSID\{clsid}.
#pragma once

#include "platform/com/Unknown.h"

// The OLEMISC bits of the class for the draw aspect `dwAspect`: the value of the MiscStatus
// subkey named after the aspect's number, else MiscStatus's default value, else 0.
// REGDB_E_CLASSNOTREG when the class is not registered.
STDAPI OleRegGetMiscStatus(REFCLSID clsid, DWORD dwAspect, DWORD* pdwStatus);
