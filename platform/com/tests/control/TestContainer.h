// A small control container for the tests: a top-level window of its own and a site that
// offers it for in-place activation at a fixed position, recording what the control tells it.
// It lives on the test's stack; its reference count only shows that every reference came back.
#pragma once

#include "platform/com/OleInterfaces.h"
#include "platform/user/Windowing.h"

class TestContainer final : public IOleClientSite, public IOleInPlaceSiteWindowless {
public:
    explicit TestContainer(const RECT& position);
    ~TestContainer();
    // Copies are deleted because the object owns m_window and destroys it; a copy would destroy
    // the same window twice.
    TestContainer(const TestContainer&) = delete;
    TestContainer& operator=(const TestContainer&) = delete;

    HWND window() const { return m_window; }
    // The count holds 1 for the owner whenever no control keeps a reference.
    ULONG refs() const { return m_refs; }

    // What the site lets the control do and what it was told.
    bool allowWindowless = false;
    // GetWindowContext reads this on each call and reports it as both the position and the clip
    // rectangle, so a test may change it before activation.
    RECT position;
    // Both OnInPlaceActivate and OnInPlaceActivateEx raise this, so one activation counts 1
    // whichever path the control takes. Deactivations are counted the same way.
    int activations = 0;
    int deactivations = 0;
    int uiActivations = 0;
    int uiDeactivations = 0;
    // Only InvalidateRect calls are counted; InvalidateRgn is answered without counting.
    int invalidations = 0;
    int saves = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // Release never deletes, because the container is not owned by its references. The count may
    // reach 0 without effect.
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** ppmk) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** ppContainer) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceSite, IOleInPlaceSiteEx, IOleInPlaceSiteWindowless
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // Every in-place activation is allowed; only windowless activation depends on allowWindowless.
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override;
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** ppFrame,
                                               IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                                               LPRECT lprcClipRect,
                                               LPOLEINPLACEFRAMEINFO lpFrameInfo) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override;
    HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override;
    // The site reports that the control holds no capture, and GetFocus likewise reports no focus.
    // SetCapture and SetFocus are accepted without effect.
    HRESULT STDMETHODCALLTYPE GetCapture() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetCapture(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFocus() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetFocus(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC* phDC) override;
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override;
    HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return S_OK; }
    // S_FALSE declines default processing, and the result pointer is left untouched.
    HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override {
        return S_FALSE;
    }

    // How the last activation went: windowless (ACTIVATE_WINDOWLESS) or not.
    DWORD activationFlags = 0;

private:
    // Created by the constructor and destroyed by the destructor. GetWindow returns it, and a
    // windowed control becomes its child.
    HWND m_window = nullptr;
    ULONG m_refs = 1;
};
