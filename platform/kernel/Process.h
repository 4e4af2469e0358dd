// Starting and watching processes, and the program's own command line.
#pragma once

#include "platform/base/Types.h"

#define DEBUG_PROCESS 0x00000001u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define CREATE_DEFAULT_ERROR_MODE 0x04000000u
#define CREATE_NO_WINDOW 0x08000000u

#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESIZE 0x00000002u
#define STARTF_USEPOSITION 0x00000004u
#define STARTF_USESTDHANDLES 0x00000100u

// Where a started program finds its exact command line (GetCommandLineA).
#define SARNET_COMMAND_LINE_VARIABLE "SARNET_COMMAND_LINE"
// The process id of the program that called CreateProcessA, for a started program that must end
// with its starter even when the starter is gone before it looks.
#define SARNET_STARTER_PROCESS_VARIABLE "SARNET_STARTER_PROCESS"

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// The program is `applicationName`, or the command line's first word (quoted or not); it is
// looked for as written, in the system folder, the Windows folder and the Linux PATH, with
// ".exe" optional. The child's main thread id is its process id. Creation flags are accepted
// and have no effect here (there are no consoles or windows of other processes); standard
// handles are not passed on. ERROR_FILE_NOT_FOUND when no program is found, ERROR_DIRECTORY
// for a current directory that does not exist.
SARNET_API BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                               LPSECURITY_ATTRIBUTES processAttributes,
                               LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                               DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                               LPSTARTUPINFOA startupInfo,
                               LPPROCESS_INFORMATION processInformation);
SARNET_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
SARNET_API BOOL TerminateProcess(HANDLE process, UINT exitCode);
SARNET_API DWORD GetProcessId(HANDLE process);
SARNET_API void ExitProcess(UINT exitCode);

// The command line this program was started with: exactly as its starter passed it to
// CreateProcessA, or its arguments joined and quoted when a Linux program started it.
SARNET_API LPSTR GetCommandLineA();
