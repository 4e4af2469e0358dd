/*
 * Tests the GDI and input layers. MulDiv scales and rounds integers, and a memory device context
 * records each TextOut with the font, colour and alignment it had at that moment.
 * SarnetSimulateClick and SarnetSimulateKey deliver input to windows built with TestWindow, and
 * TestWindow's message log shows which window got which message. The click test lays out a window
 * tree in client coordinates, so each expected lParam can be worked out from the offsets.
 */
#include "TestWindow.h"

#include "platform/kernel/LastError.h"
#include "platform/user/Gdi.h"
#include "platform/user/Input.h"

#include <gtest/gtest.h>

using sarnet::test::TestWindow;

TEST(Gdi, MulDivRoundsAndRefusesWhatDoesNotFit) {
    struct Case {
        int number, numerator, denominator, expected;
    };
    // Worked cases: 16·96/72 = 21.33 gives 21, and 3·1/2 = 1.5 gives 2 (−1.5 gives −2), so halves
    // round away from zero. 5·3/−2 = −7.5 gives −8. A zero denominator gives −1. 2^30·8/2 = 2^32
    // does not fit and gives −1, but 2^30·4/4 returns 2^30 even though its product 2^32 overflows
    // along the way.
    const Case cases[] = {{16, 96, 72, 21}, {10, 96, 72, 13},       {-10, 96, 72, -13},
                          {3, 1, 2, 2},     {-3, 1, 2, -2},         {5, 3, -2, -8},
                          {7, 1, 0, -1},    {0x40000000, 8, 2, -1}, {0x40000000, 4, 4, 0x40000000}};
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(Gdi, DeviceContextRecordsTextWithFontColourAndAlignment) {
    // A memory DC with no reference DC reports fixed caps of 96 pixels per inch and 24-bit colour.
    const HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, COLORRES), 24);
    const HFONT font =
        CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, u"Arial");
    // Each setter returns the previous value, which shows a fresh DC's defaults: the system font,
    // black text and TA_LEFT|TA_TOP.
    const HGDIOBJ previous = SelectObject(dc, font);
    EXPECT_EQ(previous, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SetTextColor(dc, RGB(255, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextAlign(dc, TA_RIGHT | TA_BOTTOM), static_cast<UINT>(TA_LEFT | TA_TOP));
    EXPECT_TRUE(TextOutW(dc, 5, 7, u"wide", 4));
    // The count of 4 cuts the ANSI text to "ansi". The null-text call below fails and adds no
    // record, so two records remain.
    EXPECT_TRUE(TextOutA(dc, 1, 2, "ansi text", 4));
    EXPECT_FALSE(TextOutW(dc, 0, 0, nullptr, 3));
    ASSERT_EQ(SarnetGetTextRecordCount(dc), 2);
    SARNET_TEXT_RECORD record{};
    ASSERT_TRUE(SarnetGetTextRecord(dc, 0, &record));
    EXPECT_EQ(std::u16string(record.text, record.length), u"wide");
    EXPECT_EQ(record.x, 5);
    EXPECT_EQ(record.y, 7);
    EXPECT_EQ(record.color, RGB(255, 0, 0));
    // The record keeps the colour and alignment set before the call, not defaults.
    EXPECT_EQ(record.align, static_cast<UINT>(TA_RIGHT | TA_BOTTOM));
    EXPECT_EQ(record.fontHeight, -16);
    EXPECT_EQ(std::u16string(record.faceName), u"Arial");
    ASSERT_TRUE(SarnetGetTextRecord(dc, 1, &record));
    EXPECT_EQ(std::u16string(record.text, record.length), u"ansi");
    EXPECT_FALSE(SarnetGetTextRecord(dc, 2, &record));

    // A font still selected into a DC cannot be deleted. Once it is deleted, a second delete fails
    // and selecting it again returns nullptr.
    EXPECT_FALSE(DeleteObject(font)); // still selected
    SelectObject(dc, previous);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    EXPECT_TRUE(SarnetClearTextRecords(dc));
    EXPECT_EQ(SarnetGetTextRecordCount(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    // After DeleteDC the handle is dead: a second delete, TextOut and GetDeviceCaps all fail, and
    // GetDeviceCaps returns 0.
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_FALSE(TextOutW(dc, 0, 0, u"x", 1));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);
}

TEST(SimulatedInput, ClicksReachTheDeepestVisibleWindowUnderThePoint) {
    const HWND top = TestWindow::create(nullptr, WS_VISIBLE);
    // The top window sits at 100,100 and is 300×200. The child covers client x 50..149 and y
    // 40..139 of it. The hidden grandchild covers all of the child but is not visible, so clicks
    // pass through it to the child.
    SetWindowPos(top, nullptr, 100, 100, 300, 200, SWP_NOZORDER);
    const HWND child = TestWindow::create(top, WS_CHILD | WS_VISIBLE);
    SetWindowPos(child, nullptr, 50, 40, 100, 100, SWP_NOZORDER);
    const HWND hidden = TestWindow::create(child, WS_CHILD);
    SetWindowPos(hidden, nullptr, 0, 0, 100, 100, SWP_NOZORDER);
    struct Case {
        POINT at;
        UINT kind;
        HWND target;
        std::vector<UINT> messages;
        LPARAM where;
    };
    // (60,50) lands in the child at (60−50, 50−40) = (10,10). (10,10) misses the child and stays
    // with top. (149,139) is the child's last pixel, (99,99).
    const Case cases[] = {
        {{60, 50}, SARNET_CLICK_LEFT, child, {WM_LBUTTONDOWN, WM_LBUTTONUP}, MAKELPARAM(10, 10)},
        {{10, 10}, SARNET_CLICK_RIGHT, top, {WM_RBUTTONDOWN, WM_RBUTTONUP}, MAKELPARAM(10, 10)},
        // The test class has no CS_DBLCLKS: the second press is a plain button-down.
        {{149, 139},
         SARNET_CLICK_DOUBLE,
         child,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP},
         MAKELPARAM(99, 99)},
    };
    for (const auto& c : cases) {
        TestWindow::clearLog();
        ASSERT_TRUE(SarnetSimulateClick(top, c.at.x, c.at.y, c.kind));
        std::vector<UINT> seen;
        for (const auto& r : TestWindow::log()) {
            if (r.message >= WM_MOUSEFIRST && r.message <= WM_MOUSELAST) {
                EXPECT_EQ(r.hwnd, c.target);
                EXPECT_EQ(r.lParam, c.where);
                seen.push_back(r.message);
            }
        }
        EXPECT_EQ(seen, c.messages);
        POINT cursor{};
        GetCursorPos(&cursor);
        // The cursor is moved to the clicked point in screen terms: the client point plus top's
        // 100,100 origin.
        EXPECT_EQ(cursor.x, 100 + c.at.x);
        EXPECT_EQ(cursor.y, 100 + c.at.y);
    }
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{60, 50}), child);
    // A point on no child gives the parent itself.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{5, 5}), top);
    // x = 300 lies one pixel past the 300-wide client area. Kind 7 is not a known click kind. Both
    // are refused, as is a window that has been destroyed.
    EXPECT_FALSE(SarnetSimulateClick(top, 300, 10, SARNET_CLICK_LEFT));
    EXPECT_FALSE(SarnetSimulateClick(top, 10, 10, 7));
    DestroyWindow(top);
    EXPECT_FALSE(SarnetSimulateClick(top, 10, 10, SARNET_CLICK_LEFT));
}

TEST(SimulatedInput, KeysGoToTheFocusedWindowInsideTheTarget) {
    const HWND top = TestWindow::create(nullptr, WS_VISIBLE);
    const HWND child = TestWindow::create(top, WS_CHILD | WS_VISIBLE);
    const HWND other = TestWindow::create(nullptr, WS_VISIBLE);
    struct Case {
        HWND focus;
        HWND target;
    };
    // Keys go to the focused window when it is top or inside top. When focus is in an unrelated
    // window, top gets them itself.
    for (const Case c : {Case{child, child}, Case{other, top}, Case{top, top}}) {
        SetFocus(c.focus);
        TestWindow::clearLog();
        ASSERT_TRUE(SarnetSimulateKey(top, VK_DOWN));
        const auto log = TestWindow::log();
        std::vector<UINT> keys;
        for (const auto& r : log) {
            if (r.message == WM_KEYDOWN || r.message == WM_KEYUP) {
                EXPECT_EQ(r.hwnd, c.target);
                EXPECT_EQ(r.wParam, static_cast<WPARAM>(VK_DOWN));
                keys.push_back(r.message);
            }
        }
        EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    }
    DestroyWindow(top);
    DestroyWindow(other);
}
