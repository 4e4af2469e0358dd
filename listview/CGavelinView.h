// The worklist list view control: a report-view list in a window of its own, driven by the page
// through IGavelinView, raising Click, DblClick, KeyPress and ColumnClick from the list's
// notifications.
#pragma once

#include "Gavelin.h"
#include "listview/CGavelinSort.h"
#include "listview/CGavelinTable.h"
#include "listview/CStatusIcons.h"
#include "platform/com/ComObject.h"
#include "platform/com/ControlBase.h"

// The class is final, so no class can further override onMessage or windowStyle.
class CGavelinView final
    : public sarnet::com::ComObject<CGavelinView, IGavelinView, sarnet::com::ControlBase> {
public:
    using Interfaces =
        sarnet::com::InterfaceList<IGavelinView, IDispatch, IViewObjectEx, IViewObject2,
                                   IViewObject, IOleInPlaceObjectWindowless, IOleInPlaceObject,
                                   IOleWindow, IOleInPlaceActiveObject, IOleControl, IOleObject,
                                   IQuickActivate, IPersistStorage, IPersistStreamInit,
                                   ISpecifyPropertyPages, IDataObject, IProvideClassInfo,
                                   IProvideClassInfo2, IConnectionPointContainer, IObjectSafety>;
    static const sarnet::com::ObjectClass& objectClass();

    CGavelinView();

    // IGavelinView
    HRESULT STDMETHODCALLTYPE put_BackColor(OLE_COLOR clr) override;
    HRESULT STDMETHODCALLTYPE get_BackColor(OLE_COLOR* pclr) override;
    HRESULT STDMETHODCALLTYPE SetHeader(LONG lPos, BSTR bstrText, LONG lWidth) override;
    HRESULT STDMETHODCALLTYPE ClearHeader() override;
    HRESULT STDMETHODCALLTYPE InsertTable(IUnknown* lpunkTable, LONG lColumns) override;
    HRESULT STDMETHODCALLTYPE AddBadCol(LONG lBadCol) override;
    HRESULT STDMETHODCALLTYPE ClearBadCols() override;
    HRESULT STDMETHODCALLTYPE put_Separator(BSTR newVal) override;
    HRESULT STDMETHODCALLTYPE SelectNext(LONG* lSelected) override;
    HRESULT STDMETHODCALLTYPE SelectPrev(LONG* lSelected) override;
    HRESULT STDMETHODCALLTYPE GetFocusedItem(LONG* lItemKey) override;
    HRESULT STDMETHODCALLTYPE GetHeaderWidth(LONG lHeaderNum, LONG* lRet) override;
    HRESULT STDMETHODCALLTYPE GetSortCol(LONG* lColNum) override;
    HRESULT STDMETHODCALLTYPE GetSortDir(LONG* lDir) override;
    HRESULT STDMETHODCALLTYPE SetSortCol(LONG lSortCol) override;
    HRESULT STDMETHODCALLTYPE SetSortDir(LONG lSortDir) override;
    HRESULT STDMETHODCALLTYPE ClearTable() override;
    HRESULT STDMETHODCALLTYPE GetItemByKey(LONG lKey, LONG lCol, BSTR* bstrRet) override;
    HRESULT STDMETHODCALLTYPE GetCount(LONG* lCount) override;
    HRESULT STDMETHODCALLTYPE IsSelected(LONG lIndex, LONG* lSelected) override;
    HRESULT STDMETHODCALLTYPE GetKey(LONG lIndex, LONG* lKey) override;
    HRESULT STDMETHODCALLTYPE SetItemByKey(LONG lKey, LONG lCol, BSTR newVal) override;
    HRESULT STDMETHODCALLTYPE GetSelectedCount(LONG* lCount) override;
    HRESULT STDMETHODCALLTYPE SetFocusByKey(LONG lKey) override;
    HRESULT STDMETHODCALLTYPE SetFocusByIndex(LONG lIndex) override;
    HRESULT STDMETHODCALLTYPE AddItem(LONG lKey) override;
    HRESULT STDMETHODCALLTYPE ClearSelection() override;
    HRESULT STDMETHODCALLTYPE SingleSelectionMode() override;
    HRESULT STDMETHODCALLTYPE ReSort() override;
    HRESULT STDMETHODCALLTYPE ReplaceItemByKey(LONG lKey, LONG lCol, BSTR newVal) override;
    HRESULT STDMETHODCALLTYPE SetColumnProperty(LONG lColumn, LONG lProperty) override;
    HRESULT STDMETHODCALLTYPE DisableSort() override;
    HRESULT STDMETHODCALLTYPE SetYesNoStr(BSTR bstrYes, BSTR bstrNo) override;
    HRESULT STDMETHODCALLTYPE SetFont(LONG lHeight, LONG lWidth, LONG lResolutionSizeID) override;
    HRESULT STDMETHODCALLTYPE AddItemNoUpdate(LONG lKey) override;

    // Positions the control's window, then sizes the list to cover it.
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) override;

    // The list window, once the control's window exists.
    HWND ListWindow() const { return m_list; }

protected:
    bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    DWORD windowStyle() const override;

private:
    void OnCreate();
    void OnNotify(const NMHDR& header);
    void OnListClick();
    HRESULT MoveSelection(int step, LONG* selected);
    void SetRowState(int row, UINT state) const;
    int RowCount() const;
    int FocusedRow() const;
    // The focused row's key; false when no row is focused or its key can't be read.
    bool FocusedKey(LONG& key) const;
    void FireDblClickForFocused();
    void FireKeyEvent(DISPID event, LONG value);

    // CStatusIcons has no default constructor and cannot be copied. The constructor must therefore
    // give it a module handle, and CGavelinView cannot be copied either.
    CStatusIcons m_icons;
    // Members are built in declaration order, so m_icons exists before m_table and m_sort and is
    // destroyed after them.
    CGavelinTable m_table;
    CGavelinSort m_sort;
    // Null until it is assigned, and ListWindow returns it unchanged, so callers get null before
    // the list exists.
    HWND m_list = nullptr;
    bool m_keyNavigationPending = false;
    LONGLONG m_lastClickTime = 0;
};
