// A control that may go without a window: windowless in a site that allows it, taking its
// messages from the site and drawing where the site placed it; windowed elsewhere.
#include "TestContainer.h"
#include "Widget.h"

#include "platform/com/Com.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ControlBase.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

using sarnet::com::ComPtr;

namespace {

class CWindowless final
    : public sarnet::com::ComObject<CWindowless, IWidget, sarnet::com::ControlBase> {
public:
    using Interfaces =
        sarnet::com::InterfaceList<IWidget, IDispatch, IViewObjectEx, IViewObject2, IViewObject,
                                   IOleInPlaceObjectWindowless, IOleInPlaceObject, IOleWindow,
                                   IOleObject, IOleControl>;
    static const sarnet::com::ObjectClass& objectClass() {
        static const sarnet::com::ObjectClass c = [] {
            sarnet::com::ObjectClass o;
            o.clsid = CLSID_Widget;
            // The class is marked windowless. The first test checks that the site then sees
            // ACTIVATE_WINDOWLESS when allowWindowless is set.
            o.windowless = true;
            return o;
        }();
        return c;
    }

    RECT drawnAt = {};
    int clicks = 0;

    // BackColor is the only IWidget property this class keeps; every other method answers
    // E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE get_BackColor(OLE_COLOR* pclr) override { return getBackColor(pclr); }
    HRESULT STDMETHODCALLTYPE put_BackColor(OLE_COLOR clr) override { return putBackColor(clr); }
    HRESULT STDMETHODCALLTYPE Store(BSTR, LONG, SHORT, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Fetch(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Count(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Objects(IUnknown*, IDispatch*, VARIANT_BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Echo(VARIANT, VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Swap(LONG, LONG*, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Title(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Title(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Fail(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Sizes(ULONG, INT, DOUBLE, DOUBLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Label(BSTR*) override { return E_NOTIMPL; }

protected:
    // Only WM_LBUTTONDOWN is handled, with the recognizable result 7. Any other message returns
    // false and is left to the base.
    bool onMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override {
        if (msg != WM_LBUTTONDOWN)
            return false;
        ++clicks;
        result = 7;
        return true;
    }
    HRESULT onDraw(const sarnet::com::DrawContext& context) override {
        // The bounds are recorded so a test can see where the control was told to draw; nothing is
        // painted.
        drawnAt = context.bounds;
        return S_OK;
    }
};

class WindowlessControl : public testing::Test {
protected:
    void SetUp() override {
        IWidget* raw = nullptr;
        ASSERT_EQ(CWindowless::createInstance(nullptr, nullptr, IID_IWidget,
                                              reinterpret_cast<void**>(&raw)),
                  S_OK);
        // widget takes the reference createInstance returned. control points to the same object as
        // its concrete class, which gives the test access to clicks and drawnAt.
        widget = ComPtr<IWidget>::adopt(raw);
        control = static_cast<CWindowless*>(raw);
        // object and inPlace each hold a further reference, obtained through widget.as.
        ASSERT_EQ(widget.as(object), S_OK);
        ASSERT_EQ(widget.as(inPlace), S_OK);
    }
    // TearDown runs before the members are destroyed, so the control closes and drops its site
    // while the container still exists. object is null only when SetUp stopped before obtaining
    // it.
    void TearDown() override {
        if (object) {
            object->Close(OLECLOSE_NOSAVE);
            object->SetClientSite(nullptr);
        }
    }

    sarnet::test::TempPrefix prefix;
    // The site places the control at {3, 4, 53, 24}, and the first test checks that drawing lands
    // there.
    TestContainer container{RECT{3, 4, 53, 24}};
    ComPtr<IWidget> widget;
    CWindowless* control = nullptr;
    ComPtr<IOleObject> object;
    ComPtr<IOleInPlaceObjectWindowless> inPlace;
};

TEST_F(WindowlessControl, GoesWithoutAWindowWhereTheSiteAllowsIt) {
    container.allowWindowless = true;
    ASSERT_EQ(object->SetClientSite(&container), S_OK);
    ASSERT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &container, 0, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(container.activationFlags, static_cast<DWORD>(ACTIVATE_WINDOWLESS));
    // hwnd starts non-null so the check below shows that GetWindow cleared it.
    HWND hwnd = reinterpret_cast<HWND>(1);
    EXPECT_EQ(inPlace->GetWindow(&hwnd), E_FAIL);
    EXPECT_EQ(hwnd, nullptr);

    LRESULT result = 0;
    EXPECT_EQ(inPlace->OnWindowMessage(WM_LBUTTONDOWN, 0, 0, &result), S_OK);
    EXPECT_EQ(result, 7);
    // An unhandled message gives S_FALSE and does not count as a click, so clicks stays at 1.
    EXPECT_EQ(inPlace->OnWindowMessage(WM_MOUSEMOVE, 0, 0, &result), S_FALSE);
    EXPECT_EQ(control->clicks, 1);

    // Drawn where the site placed it; a repaint goes to the site.
    ComPtr<IViewObject> view;
    ASSERT_EQ(widget.as(view), S_OK);
    // The handle is made up: onDraw never uses it and only records the bounds. No bounds are
    // passed, and the test expects the site's position in their place.
    const HDC dc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x10));
    ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, nullptr, nullptr,
                         nullptr, 0),
              S_OK);
    EXPECT_EQ(std::vector<LONG>({control->drawnAt.left, control->drawnAt.top,
                                 control->drawnAt.right, control->drawnAt.bottom}),
              std::vector<LONG>({3, 4, 53, 24}));
    // Changing a property makes the windowless control ask its site to repaint, which
    // InvalidateRect counts.
    EXPECT_EQ(widget->put_BackColor(0x123456), S_OK);
    EXPECT_EQ(container.invalidations, 1);

    // Deactivation reaches the site once, through either deactivation notification.
    ASSERT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    EXPECT_EQ(container.deactivations, 1);
}

TEST_F(WindowlessControl, HasAWindowWhereTheSiteDoesNotAllowIt) {
    container.allowWindowless = false;
    ASSERT_EQ(object->SetClientSite(&container), S_OK);
    ASSERT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &container, 0, nullptr, nullptr),
              S_OK);
    // No flags are set: the site refused windowless activation, so the control activated with a
    // window.
    EXPECT_EQ(container.activationFlags, 0u);
    HWND hwnd = nullptr;
    ASSERT_EQ(inPlace->GetWindow(&hwnd), S_OK);
    // The control's window is a child of the site's window, which GetWindow supplied.
    EXPECT_EQ(GetParent(hwnd), container.window());
    // Its window's messages reach the same handler.
    EXPECT_EQ(SendMessageW(hwnd, WM_LBUTTONDOWN, 0, 0), 7);
    EXPECT_EQ(control->clicks, 1);
}

} // namespace
