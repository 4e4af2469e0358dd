// Cabinet iteration: each file of a cabinet is offered to a callback, which decides where
// (and whether) it is extracted.
#pragma once

#include "platform/base/Errors.h"

#define SPFILENOTIFY_CABINETINFO 0x00000010
#define SPFILENOTIFY_FILEINCABINET 0x00000011
#define SPFILENOTIFY_NEEDNEWCABINET 0x00000012
#define SPFILENOTIFY_FILEEXTRACTED 0x00000013

#define FILEOP_ABORT 0
#define FILEOP_DOIT 1
#define FILEOP_SKIP 2

using PSP_FILE_CALLBACK_A = UINT(CALLBACK*)(PVOID context, UINT notification, UINT_PTR param1,
                                            UINT_PTR param2);

struct FILE_IN_CABINET_INFO_A {
    PCSTR NameInCabinet;
    DWORD FileSize;
    DWORD Win32Error;
    WORD DosDate;
    WORD DosTime;
    WORD DosAttribs;
    CHAR FullTargetName[MAX_PATH];
};
using PFILE_IN_CABINET_INFO_A = FILE_IN_CABINET_INFO_A*;

struct FILEPATHS_A {
    PCSTR Target;
    PCSTR Source;
    UINT Win32Error;
    DWORD Flags;
};
using PFILEPATHS_A = FILEPATHS_A*;

// Offers every file of the cabinet (a Windows path) to `msgHandler`: FILEINCABINET with the
// file's record and the cabinet's path (the handler fills FullTargetName and answers DOIT,
// SKIP or ABORT), then FILEEXTRACTED with the outcome of each extraction (a non-zero answer
// stops the iteration with that error). FALSE with the last error when the cabinet cannot be
// read or the handler stopped the iteration.
SARNET_API BOOL SetupIterateCabinetA(PCSTR cabinetFile, DWORD reserved,
                                     PSP_FILE_CALLBACK_A msgHandler, PVOID context);
