// The COM library: apartments, class objects and in-process servers.
#pragma once

#include "platform/com/Unknown.h"

// Enters the calling thread into an apartment: S_OK the first time, S_FALSE when the thread is
// already in an apartment of the same kind, RPC_E_CHANGED_MODE when it is in the other kind.
// Each successful call needs its CoUninitialize.
STDAPI CoInitialize(LPVOID pvReserved);
STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
SARNET_API void CoUninitialize();
STDAPI OleInitialize(LPVOID pvReserved);
SARNET_API void OleUninitialize();

// The class object of a class: a class the platform serves itself, or the in-process server
// registered under HKCR\CLSID\{clsid}\InprocServer32, loaded once per process.
STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid,
                        LPVOID* ppv);
STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                        LPVOID* ppv);
// Unloads every loaded in-process server whose DllCanUnloadNow answers S_OK.
SARNET_API void CoFreeUnusedLibraries();
SARNET_API void CoFreeUnusedLibrariesEx(DWORD dwUnloadDelay, DWORD dwReserved);
