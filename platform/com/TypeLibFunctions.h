// Loading and registering type libraries. A module's type library is its resource TYPELIB 1
// (written by idlgen, read by TypeLibImage); LoadTypeLib finds it from the module's path (a
// Windows path or a Linux one). A damaged resource fails with TYPE_E_INVALIDSTATE or
// TYPE_E_CANTLOADLIBRARY; a module without one is served from the tables idlgen generated.
#pragma once

#include "platform/com/TypeInfo.h"

enum REGKIND { REGKIND_DEFAULT = 0, REGKIND_REGISTER, REGKIND_NONE };

STDAPI LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);
STDAPI LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib);
// The library registered under HKCR\TypeLib\{rguid}\<major>.<minor>.
STDAPI LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);
STDAPI QueryPathOfRegTypeLib(REFGUID guid, USHORT wMaj, USHORT wMin, LCID lcid,
                             BSTR* lpbstrPathName);
// Writes HKCR\TypeLib\{libid}\<major>.<minor> (description, module path, FLAGS, HELPDIR) and
// HKCR\Interface\{iid} for each automation interface of the library. Without szHelpDir the
// module's folder is the help folder.
STDAPI RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
// Removes what RegisterTypeLib wrote for that version, and the library's key when no other
// version remains.
STDAPI UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
