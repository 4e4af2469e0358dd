// The process's fonts and device contexts by handle. Each object is shared, so that a font
// stays readable in a device context's records after its handle is gone.
#pragma once

#include "platform/user/Gdi.h"

#include <memory>
#include <string>
#include <vector>

namespace sarnet {

struct Font {
    LONG height = 0;
    LONG width = 0;
    LONG escapement = 0;
    LONG orientation = 0;
    LONG weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    BYTE charSet = DEFAULT_CHARSET;
    BYTE pitchAndFamily = 0;
    std::u16string faceName;
};

struct TextRecord {
    int x = 0;
    int y = 0;
    UINT align = TA_LEFT;
    COLORREF color = 0;
    std::shared_ptr<const Font> font;
    std::u16string text;
};

struct DeviceContext {
    HWND window = nullptr; // the window of GetDC and BeginPaint, else null
    HFONT fontHandle = nullptr;
    std::shared_ptr<const Font> font;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backColor = RGB(255, 255, 255);
    UINT align = TA_LEFT | TA_TOP;
    std::vector<TextRecord> records;
};

class GdiObjects {
public:
    static HFONT addFont(Font font);
    static std::shared_ptr<const Font> font(HGDIOBJ handle);
    static HDC addDC(HWND window);
    static std::shared_ptr<DeviceContext> dc(HDC handle);
    // False when the handle names nothing removable (or a font in use by a device context).
    static bool remove(HGDIOBJ handle);
    static HGDIOBJ stockFont(int index);
    // Selects a font into a device context; the previous font, or null when either is unknown.
    static HGDIOBJ selectFont(HDC dc, HGDIOBJ font);
};

} // namespace sarnet
