// Fonts, recording device contexts and window painting.
#include "platform/user/Gdi.h"

#include "platform/kernel/LastError.h"
#include "platform/nls/Ansi.h"
#include "platform/user/GdiObjects.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

using sarnet::DeviceContext;
using sarnet::Font;
using sarnet::GdiObjects;

namespace {

// Both logical-pixel queries report this fixed 96 per inch.
constexpr int kLogPixels = 96;
constexpr int kColorBits = 24;

// Sets ERROR_INVALID_HANDLE for an unknown handle, so every function built on it reports that
// error before returning its own failure value.
std::shared_ptr<DeviceContext> contextOf(HDC dc) {
    auto context = GdiObjects::dc(dc);
    if (!context)
        SetLastError(ERROR_INVALID_HANDLE);
    return context;
}

// Non-zero italic, underline and strike-out become true, charSet and pitchAndFamily keep only
// their low byte, and the face is cut to LF_FACESIZE - 1 characters so it fits a 32-element buffer
// with its terminator: a 40-character name keeps its first 31.
HFONT createFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD pitchAndFamily,
                 std::u16string face) {
    Font font;
    font.height = height;
    font.width = width;
    font.escapement = escapement;
    font.orientation = orientation;
    font.weight = weight;
    font.italic = italic != 0;
    font.underline = underline != 0;
    font.strikeOut = strikeOut != 0;
    font.charSet = static_cast<BYTE>(charSet);
    font.pitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face.size() >= LF_FACESIZE)
        face.resize(LF_FACESIZE - 1);
    font.faceName = std::move(face);
    return GdiObjects::addFont(std::move(font));
}

// The record copies the context's current alignment and colour and shares its font, so later
// SetTextColor, SelectObject or DeleteObject calls leave earlier records as they were.
BOOL textOut(HDC dc, int x, int y, std::u16string text) {
    const auto context = contextOf(dc);
    if (!context)
        return FALSE;
    context->records.push_back(
        {x, y, context->align, context->textColor, context->font, std::move(text)});
    return TRUE;
}

} // namespace

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
    // Output precision, clip precision and quality are accepted but not stored.
    return createFont(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                      charSet, pitchAndFamily,
                      faceName != nullptr ? std::u16string(faceName) : std::u16string());
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    return createFont(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                      charSet, pitchAndFamily,
                      faceName != nullptr ? sarnet::Ansi::toUtf16(faceName) : std::u16string());
}

HGDIOBJ GetStockObject(int index) {
    return GdiObjects::stockFont(index);
}

BOOL DeleteObject(HGDIOBJ object) {
    // Null and device-context handles are refused; a stock font reports success without being
    // removed, and a font selected into any context fails.
    if (object == nullptr || GdiObjects::dc(static_cast<HDC>(object)))
        return FALSE;
    return GdiObjects::remove(object) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    // Only fonts can be selected; an unknown context or a non-font object returns null.
    const HGDIOBJ previous = GdiObjects::selectFont(dc, object);
    if (previous == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return previous;
}

// The argument is ignored: the new context has no window, so only ReleaseDC with a null window or
// DeleteDC frees it.
HDC CreateCompatibleDC(HDC) {
    return GdiObjects::addDC(nullptr);
}

BOOL DeleteDC(HDC dc) {
    if (!GdiObjects::dc(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return GdiObjects::remove(dc) ? TRUE : FALSE;
}

HDC GetDC(HWND hwnd) {
    // A null window is allowed and gives a context tied to no window.
    if (hwnd != nullptr && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return GdiObjects::addDC(hwnd);
}

int ReleaseDC(HWND hwnd, HDC dc) {
    const auto context = GdiObjects::dc(dc);
    // The window must match the one the context was made for; a mismatch leaves the context alive
    // and returns 0.
    if (!context || context->window != hwnd)
        return 0;
    return GdiObjects::remove(dc) ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (paint == nullptr || !IsWindow(hwnd)) {
        SetLastError(paint == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    // The update rectangle is read before ValidateRect empties it; each paint gets a fresh context
    // that EndPaint releases.
    GetUpdateRect(hwnd, &paint->rcPaint, FALSE);
    paint->fErase = TRUE;
    paint->hdc = GdiObjects::addDC(hwnd);
    ValidateRect(hwnd, nullptr);
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (paint == nullptr)
        return FALSE;
    // Returns TRUE even when the context was already gone.
    ReleaseDC(hwnd, paint->hdc);
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    const auto context = contextOf(dc);
    if (!context)
        return CLR_INVALID;
    // std::exchange stores the new colour and returns the old one.
    return std::exchange(context->textColor, color);
}

COLORREF GetTextColor(HDC dc) {
    const auto context = contextOf(dc);
    return context ? context->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    const auto context = contextOf(dc);
    if (!context)
        return CLR_INVALID;
    return std::exchange(context->backColor, color);
}

UINT SetTextAlign(HDC dc, UINT align) {
    const auto context = contextOf(dc);
    if (!context)
        return GDI_ERROR;
    return std::exchange(context->align, align);
}

UINT GetTextAlign(HDC dc) {
    const auto context = contextOf(dc);
    return context ? context->align : GDI_ERROR;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    // A null text with length 0 is allowed and records an empty entry.
    if (length < 0 || (text == nullptr && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return textOut(dc, x, y, length == 0 ? std::u16string() : std::u16string(text, length));
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    if (length < 0 || (text == nullptr && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Length counts ANSI bytes; the record's length counts the converted UTF-16 units.
    return textOut(dc, x, y,
                   length == 0 ? std::u16string()
                               : sarnet::Ansi::toUtf16(std::string(text, length)));
}

int GetDeviceCaps(HDC dc, int index) {
    // Unknown contexts and unsupported indexes give 0; the screen size comes from the system
    // metrics.
    if (!contextOf(dc))
        return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kLogPixels;
    case COLORRES:
    case BITSPIXEL:
        return kColorBits;
    case PLANES:
        return 1;
    case HORZRES:
        return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
        return GetSystemMetrics(SM_CYSCREEN);
    default:
        return 0;
    }
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    // The product of two ints always fits in 64 bits.
    const long long product = static_cast<long long>(number) * numerator;
    const long long divisor = std::llabs(static_cast<long long>(denominator));
    // Rounds half away from zero on magnitudes, then restores the sign: (10, 3, 4) gives (30 + 2)
    // / 4 = 8 for 7.5, and (5, 1, -2) gives (5 + 1) / 2 = 3, negated to -3 because the signs
    // differ.
    const long long magnitude = (std::llabs(product) + divisor / 2) / divisor;
    const long long result = (product < 0) != (denominator < 0) ? -magnitude : magnitude;
    if (result > INT_MAX || result < INT_MIN)
        return -1;
    return static_cast<int>(result);
}

int SarnetGetTextRecordCount(HDC dc) {
    const auto context = contextOf(dc);
    // -1 tells an unknown handle apart from a context with no records.
    return context ? static_cast<int>(context->records.size()) : -1;
}

BOOL SarnetGetTextRecord(HDC dc, int index, SARNET_TEXT_RECORD* record) {
    const auto context = contextOf(dc);
    if (!context || record == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= context->records.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto& r = context->records[static_cast<std::size_t>(index)];
    *record = SARNET_TEXT_RECORD{};
    record->x = r.x;
    record->y = r.y;
    record->align = r.align;
    record->color = r.color;
    // The record is zeroed first, so without a font the font fields stay 0, and the face copy of
    // at most 31 characters keeps its terminator.
    if (r.font) {
        record->fontHeight = r.font->height;
        record->fontWidth = r.font->width;
        record->fontWeight = r.font->weight;
        std::copy_n(r.font->faceName.data(),
                    std::min<std::size_t>(r.font->faceName.size(), LF_FACESIZE - 1),
                    record->faceName);
    }
    record->text = r.text.c_str();
    record->length = static_cast<int>(r.text.size());
    return TRUE;
}

BOOL SarnetClearTextRecords(HDC dc) {
    const auto context = contextOf(dc);
    if (!context)
        return FALSE;
    context->records.clear();
    return TRUE;
}
