// Drawing without a display: fonts, device contexts that record the text drawn into them with
// its font, colour, alignment and position, and the painting calls of windows. Tests and the
// page host read the records back.
#pragma once

#include "platform/user/Windowing.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

#define LF_FACESIZE 32

// Font weights, character sets, precisions, qualities and families of CreateFont.
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)

// Stock objects.
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Text alignment.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define GDI_ERROR 0xFFFFFFFFu
#define CLR_INVALID 0xFFFFFFFFu

// Device capabilities.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define COLORRES 108

// WM_PRINTCLIENT draws a window's client area into the device context in wParam.
#define WM_PRINTCLIENT 0x0318
#define PRF_CLIENT 0x00000004

SARNET_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                             DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                             DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                             DWORD pitchAndFamily, LPCWSTR faceName);
SARNET_API HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                             DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                             DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                             DWORD pitchAndFamily, LPCSTR faceName);
SARNET_API HGDIOBJ GetStockObject(int index);
// A font selected into a device context is not deleted: FALSE, as the platform does.
SARNET_API BOOL DeleteObject(HGDIOBJ object);
SARNET_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

SARNET_API HDC CreateCompatibleDC(HDC dc);
SARNET_API BOOL DeleteDC(HDC dc);
SARNET_API HDC GetDC(HWND hwnd);
SARNET_API int ReleaseDC(HWND hwnd, HDC dc);
SARNET_API HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
SARNET_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

SARNET_API COLORREF SetTextColor(HDC dc, COLORREF color);
SARNET_API COLORREF GetTextColor(HDC dc);
SARNET_API COLORREF SetBkColor(HDC dc, COLORREF color);
SARNET_API UINT SetTextAlign(HDC dc, UINT align);
SARNET_API UINT GetTextAlign(HDC dc);
SARNET_API BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
SARNET_API BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
SARNET_API int GetDeviceCaps(HDC dc, int index);
// (number * numerator) / denominator, rounded half away from zero; -1 when the denominator is 0
// or the result does not fit into 32 bits.
SARNET_API int MulDiv(int number, int numerator, int denominator);

// One TextOut call as a device context recorded it. `text` stays valid until the device
// context is deleted or its records are cleared.
struct SARNET_TEXT_RECORD {
    int x;
    int y;
    UINT align;
    COLORREF color;
    LONG fontHeight;
    LONG fontWidth;
    LONG fontWeight;
    WCHAR faceName[LF_FACESIZE];
    LPCWSTR text;
    int length;
};
SARNET_API int SarnetGetTextRecordCount(HDC dc);
SARNET_API BOOL SarnetGetTextRecord(HDC dc, int index, SARNET_TEXT_RECORD* record);
SARNET_API BOOL SarnetClearTextRecords(HDC dc);
