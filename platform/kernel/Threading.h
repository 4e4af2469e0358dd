// Threads: start, resume, exit codes, sleeping.
#pragma once

#include "platform/base/Types.h"

#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

// The C runtime's thread start: returns the thread's HANDLE (0 on failure, with errno set);
// `threadId` receives the thread's id.
SARNET_API uintptr_t _beginthreadex(void* security, unsigned stackSize,
                                    unsigned (*startAddress)(void*), void* argument,
                                    unsigned initFlags, unsigned* threadId);
SARNET_API void _endthreadex(unsigned exitCode);

SARNET_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                               LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                               DWORD creationFlags, LPDWORD threadId);
SARNET_API void ExitThread(DWORD exitCode);
SARNET_API DWORD ResumeThread(HANDLE thread);
SARNET_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
SARNET_API DWORD GetThreadId(HANDLE thread);

SARNET_API void Sleep(DWORD milliseconds);
