// Message boxes. There is no display: a box goes to the handler that the host or a test
// installs, which answers it; without one the box is written to stderr and answered with its
// default button.
#pragma once

#include "platform/base/Errors.h"

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR 0x00000010L
#define MB_ICONSTOP 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION 0x00000040L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

SARNET_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
SARNET_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Answers a box: caption and text in UTF-8; returns one of the ID* answers. It may be called
// from any thread, several at once.
typedef int (*SarnetMessageBoxHandler)(void* context, HWND owner, const char* caption,
                                       const char* text, UINT type);
// A null handler restores the default (stderr, default button).
SARNET_API void SarnetSetMessageBoxHandler(SarnetMessageBoxHandler handler, void* context);
