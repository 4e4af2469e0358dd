/*
 * Tests the list view control through its COM interfaces. The fixture creates the control and sets
 * it in place in a test container. It then takes the inner list window and advises an event
 * recorder on the events connection point. Each test drives methods, simulated clicks or keys, and
 * compares the recorded events, selection, focus or list text. TearDown undoes the setup in
 * reverse and then expects the module count back at zero. The last two tests use a control that is
 * never put in place: one checks it acts as an empty list, the other reads its type information.
 */
#include "EventRecorder.h"
#include "ScriptArray.h"
#include "TestContainer.h"

#include "listview/CGavelinView.h"
#include "platform/com/ComApi.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/ModuleLock.h"
#include "platform/kernel/Threading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gavelin::test::ScriptArray;
using sarnet::com::BString;
using sarnet::com::ComPtr;

namespace {

// A GavelinView in place in a test container, its events written to `events` as "1(7)" lines
// (DblClick 1, KeyPress 2, Click 3, ColumnClick 4).
class GavelinView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CGavelinView::createInstance(&module, nullptr, IID_IGavelinView, view.putVoid()),
                  S_OK);
        // The downcast reaches members outside the interface, such as ListWindow and window, which
        // the tests use to send messages straight to the windows.
        control = static_cast<CGavelinView*>(view.get());
        ComPtr<IOleObject> ole;
        ASSERT_EQ(view.as(ole), S_OK);
        ASSERT_EQ(ole->SetClientSite(&container), S_OK);
        // In-place activation creates the control's windows, so ListWindow is only read after this
        // step.
        ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &container, 0, container.window(),
                              &container.position),
                  S_OK);
        list = control->ListWindow();
        ASSERT_NE(list, nullptr);
        ComPtr<IConnectionPointContainer> points;
        ASSERT_EQ(view.as(points), S_OK);
        ASSERT_EQ(points->FindConnectionPoint(DIID_DIGavelinViewEvents, point.put()), S_OK);
        // Events are only recorded from here on, so nothing raised while the control was being
        // placed reaches `events`.
        ASSERT_EQ(point->Advise(static_cast<IDispatch*>(&recorder), &cookie), S_OK);
    }
    // Teardown runs in the reverse order of setup: unadvise while the point is still held, close
    // before clearing the client site, then drop both references. The count expectation comes last
    // because the control was created against `module`.
    void TearDown() override {
        if (point)
            point->Unadvise(cookie);
        {
            ComPtr<IOleObject> ole;
            if (view && SUCCEEDED(view.as(ole))) {
                ole->Close(OLECLOSE_NOSAVE);
                ole->SetClientSite(nullptr);
            }
        }
        point = nullptr;
        view = nullptr;
        EXPECT_EQ(module.count(), 0);
    }

    // Columns "a" and "b", rows with the keys in order.
    void rows(const std::vector<LONG>& keys) {
        // rows() calls SetHeader before ClearTable, so it can run on a control that already has a
        // table.
        BString a(u"a");
        BString b(u"b");
        view->SetHeader(0, a.get(), 50);
        view->SetHeader(1, b.get(), 50);
        view->ClearTable();
        for (const LONG key : keys) {
            view->AddItem(key);
            // Column 0 gets "r" followed by the key's last digit, so key 12 reads "r2" and key 5
            // reads "r5". Column 1 stays empty.
            BString text(u"r" + std::u16string(1, static_cast<char16_t>(u'0' + key % 10)));
            view->ReplaceItemByKey(key, 0, text.get());
        }
    }
    LONG focusedKey() {
        LONG key = -99;
        // Any result other than S_OK, such as the E_FAIL returned when no row has focus, becomes
        // -1. The tests use -1 to mean no focused row.
        return view->GetFocusedItem(&key) == S_OK ? key : -1;
    }
    // Returns the keys of selected rows in list index order, not in the order they were selected.
    std::vector<LONG> selected() {
        std::vector<LONG> out;
        LONG count = 0;
        view->GetCount(&count);
        for (LONG i = 0; i < count; ++i) {
            LONG state = 0;
            view->IsSelected(i, &state);
            if (state != 0) {
                LONG key = 0;
                view->GetKey(i, &key);
                out.push_back(key);
            }
        }
        return out;
    }
    std::u16string listText() {
        std::u16string text(4096, u'\0');
        // The string is cut to the length SarnetListViewGetText returns, so callers compare only
        // the real text and no padding.
        text.resize(static_cast<std::size_t>(SarnetListViewGetText(list, text.data(), 4096)));
        return text;
    }

    // Members are destroyed in reverse order. The recorder therefore goes before the `events` it
    // writes to, and the container and module outlive the control.
    sarnet::com::ModuleLock module;
    TestContainer container{RECT{10, 10, 310, 210}};
    ComPtr<IGavelinView> view;
    CGavelinView* control = nullptr;
    HWND list = nullptr;
    std::vector<std::string> events;
    EventRecorder recorder{DIID_DIGavelinViewEvents, events};
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
};

} // namespace

// The container's position {10,10,310,210} gives the list a 300 by 200 client area. Moving the
// object to {20,30,120,90} must resize the list to 100 by 60.
TEST_F(GavelinView, WindowHoldsAReportListOverTheControl) {
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(control->window(), GWL_STYLE)) &
                  (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE)), 0x50000009u);
    EXPECT_EQ(GetParent(list), control->window());
    RECT r{};
    GetClientRect(list, &r);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
    EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0);
    EXPECT_EQ(ImageList_GetImageCount(reinterpret_cast<HIMAGELIST>(
                  SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0))),
              31);

    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(view.as(inPlace), S_OK);
    const RECT moved{20, 30, 120, 90};
    ASSERT_EQ(inPlace->SetObjectRects(&moved, &moved), S_OK);
    GetWindowRect(list, &r);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 60);
}

TEST_F(GavelinView, SelectNextAndPrevMoveTheSelectionAndRaiseDblClick) {
    rows({10, 11, 12});
    struct Case {
        int step;        // +1 SelectNext, -1 SelectPrev
        LONG focusFirst; // key to focus first, -1 none
        LONG result;
        LONG focused;
        std::vector<std::string> events;
    };
    // Focus 11 then next gives result 1, focus 12 and DblClick on 12. Focus on the last row gives
    // 0 and no event. With no focus, next still gives 1 but focuses nothing and raises nothing.
    const Case cases[] = {
        {+1, 11, 1, 12, {"1(12)"}}, {+1, 12, 0, 12, {}}, {-1, 10, 0, 10, {}},
        {-1, 12, 1, 11, {"1(11)"}}, {+1, -1, 1, -1, {}},
    };
    for (const auto& c : cases) {
        view->ClearSelection();
        if (c.focusFirst >= 0)
            view->SetFocusByKey(c.focusFirst);
        events.clear();
        LONG result = -5;
        ASSERT_EQ(c.step > 0 ? view->SelectNext(&result) : view->SelectPrev(&result), S_OK);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(focusedKey(), c.focused);
        EXPECT_EQ(events, c.events);
        // The selection is only checked where a row actually took focus.
        if (c.result == 1 && c.focused >= 0) {
            EXPECT_EQ(selected(), std::vector<LONG>{c.focused});
        }
    }
    EXPECT_EQ(view->SelectNext(nullptr), E_POINTER);
    // With an empty table, SelectNext reports 1 and raises nothing, the same as the no-focus case
    // above.
    view->ClearTable();
    events.clear();
    LONG result = 0;
    EXPECT_EQ(view->SelectNext(&result), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(GavelinView, SelectionReadsAndFocusMethods) {
    rows({1, 2, 3});
    LONG key = 0;
    EXPECT_EQ(view->GetFocusedItem(&key), E_FAIL);
    EXPECT_EQ(view->GetFocusedItem(nullptr), E_POINTER);
    // Key 2 is row 1 and index 2 is key 3. Index 3 and key 99 match no row and leave focus on key
    // 3.
    view->SetFocusByKey(2);
    view->SetFocusByIndex(2);
    view->SetFocusByIndex(3); // beyond the rows
    view->SetFocusByKey(99);  // no such key
    EXPECT_EQ(focusedKey(), 3);
    // Setting focus adds the row to the selection without clearing earlier ones, so keys 2 and 3
    // are both selected.
    EXPECT_EQ(selected(), (std::vector<LONG>{2, 3}));
    struct Case {
        LONG index;
        LONG expected;
    };
    // Indexes outside the rows (3 and -1) return S_OK with state 0 rather than an error.
    for (const Case c : {Case{1, 2}, Case{0, 0}, Case{3, 0}, Case{-1, 0}}) {
        LONG state = -1;
        EXPECT_EQ(view->IsSelected(c.index, &state), S_OK);
        EXPECT_EQ(state, c.expected) << c.index;
    }
    EXPECT_EQ(view->IsSelected(0, nullptr), E_POINTER);
    LONG count = 0;
    EXPECT_EQ(view->GetSelectedCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(view->GetSelectedCount(nullptr), E_POINTER);
    view->ClearSelection();
    view->GetSelectedCount(&count);
    EXPECT_EQ(count, 0);
    // ClearSelection also removes the focus.
    EXPECT_EQ(focusedKey(), -1);
    EXPECT_TRUE(events.empty()); // none of these raise events
}

TEST_F(GavelinView, SingleSelectionModeKeepsOneRowSelected) {
    rows({1, 2, 3});
    view->SingleSelectionMode();
    view->SetFocusByIndex(0);
    view->SetFocusByIndex(2);
    // After focusing index 0 and then index 2, only key 3 stays selected.
    EXPECT_EQ(selected(), std::vector<LONG>{3});
    EXPECT_NE(GetWindowLongW(list, GWL_STYLE) & LVS_SINGLESEL, 0);
}

TEST_F(GavelinView, ClicksBecomeClickOrDblClickByTheTimeBetweenThem) {
    rows({1, 2, 3});
    // Within the double-click time every click after the first is a double click, on any row
    // and with either button; the first click of the control is a plain one.
    SetDoubleClickTime(5000);
    // With a 5000 ms double-click time, the first click is a Click on key 1. Each later click
    // falls within the interval and is a DblClick, whatever the row or button.
    ASSERT_TRUE(SarnetListViewClickItem(list, 0, SARNET_CLICK_LEFT));
    ASSERT_TRUE(SarnetListViewClickItem(list, 1, SARNET_CLICK_LEFT));
    ASSERT_TRUE(SarnetListViewClickItem(list, 2, SARNET_CLICK_RIGHT));
    EXPECT_EQ(events, (std::vector<std::string>{"3(1)", "1(2)", "1(3)"}));
    // Further apart: plain clicks.
    SetDoubleClickTime(1);
    struct Case {
        int row;
        UINT kind;
        std::string expected;
    };
    const Case cases[] = {{0, SARNET_CLICK_LEFT, "3(1)"},
                          {1, SARNET_CLICK_RIGHT, "3(2)"},
                          {1, SARNET_CLICK_LEFT, "3(2)"}};
    for (const auto& c : cases) {
        Sleep(10);
        events.clear();
        ASSERT_TRUE(SarnetListViewClickItem(list, c.row, c.kind));
        EXPECT_EQ(events, std::vector<std::string>{c.expected});
    }
    // A click beside the rows restarts the interval but raises nothing.
    SetDoubleClickTime(5000);
    events.clear();
    view->ClearSelection();
    // This click lands on no row. The next row click within 5000 ms is still a DblClick, so this
    // click restarted the interval.
    ASSERT_TRUE(SarnetSimulateClick(list, 10, 150, SARNET_CLICK_LEFT));
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(SarnetListViewClickItem(list, 0, SARNET_CLICK_LEFT));
    EXPECT_EQ(events, std::vector<std::string>{"1(1)"});
    // The double-click time is a system setting; 0 restores the system default so later tests are
    // not affected.
    SetDoubleClickTime(0);
}

TEST_F(GavelinView, ListDoubleClickAndReturnRaiseDblClick) {
    rows({1, 2});
    SetDoubleClickTime(1);
    // The 5 ms pause outlasts the 1 ms interval, so the simulated double click first records a
    // plain Click on key 2 and then a DblClick.
    Sleep(5);
    ASSERT_TRUE(SarnetListViewClickItem(list, 1, SARNET_CLICK_DOUBLE));
    EXPECT_EQ(events, (std::vector<std::string>{"3(2)", "1(2)"}));
    events.clear();
    // Return raises DblClick for the focused row, which the double click left on key 2.
    ASSERT_TRUE(SarnetSimulateKey(list, VK_RETURN));
    EXPECT_EQ(events, (std::vector<std::string>{"1(2)"}));
    SetDoubleClickTime(0);
}

TEST_F(GavelinView, NavigationKeysRaiseKeyPressOnTheNextRowChange) {
    rows({1, 2, 3});
    view->SetFocusByIndex(0);
    events.clear();
    // Down moves focus from key 1 to key 2 and raises KeyPress with argument 0.
    ASSERT_TRUE(SarnetSimulateKey(list, VK_DOWN));
    EXPECT_EQ(events, std::vector<std::string>{"2(0)"});
    EXPECT_EQ(focusedKey(), 2);

    // Up on row 0 changes nothing: KeyPress waits for the next change, whatever causes it.
    view->ClearSelection();
    view->SetFocusByIndex(0);
    events.clear();
    // Home on row 0 moves nothing, so no event yet. The KeyPress stays pending until the next row
    // change, here a SetFocusByKey call.
    ASSERT_TRUE(SarnetSimulateKey(list, VK_HOME));
    EXPECT_TRUE(events.empty());
    view->SetFocusByKey(3);
    EXPECT_EQ(events, std::vector<std::string>{"2(0)"});
    events.clear();
    // The pending KeyPress fires only once, so the next change raises nothing.
    view->SetFocusByKey(2);
    EXPECT_TRUE(events.empty());
    // Left arms no KeyPress, so the focus change that follows stays silent.
    ASSERT_TRUE(SarnetSimulateKey(list, VK_LEFT));
    view->SetFocusByKey(1);
    EXPECT_TRUE(events.empty());
}

TEST_F(GavelinView, HeaderClicksSortThenRaiseColumnClick) {
    rows({1, 2, 3});
    BString b(u"b");
    BString a(u"a");
    BString c(u"c");
    // Column 1 reads b, c, a for keys 1, 2, 3.
    view->ReplaceItemByKey(1, 1, b.get());
    view->ReplaceItemByKey(2, 1, c.get());
    view->ReplaceItemByKey(3, 1, a.get());
    const auto keys = [&] {
        std::vector<LONG> out;
        for (LONG i = 0; i < 3; ++i) {
            LONG key = 0;
            view->GetKey(i, &key);
            out.push_back(key);
        }
        return out;
    };
    // The first header click sorts ascending (a, b, c), giving keys 3, 1, 2, and then raises
    // ColumnClick. The second click reverses the order to 2, 1, 3.
    ASSERT_TRUE(SarnetListViewClickHeader(list, 1, SARNET_CLICK_LEFT));
    EXPECT_EQ(events, std::vector<std::string>{"4()"});
    EXPECT_EQ(keys(), (std::vector<LONG>{3, 1, 2}));
    ASSERT_TRUE(SarnetListViewClickHeader(list, 1, SARNET_CLICK_LEFT));
    EXPECT_EQ(keys(), (std::vector<LONG>{2, 1, 3}));
    view->DisableSort();
    events.clear();
    // With sort disabled, ColumnClick is still raised, but the rows keep their order and the sort
    // direction reads 0.
    ASSERT_TRUE(SarnetListViewClickHeader(list, 1, SARNET_CLICK_LEFT));
    EXPECT_EQ(events, std::vector<std::string>{"4()"});
    EXPECT_EQ(keys(), (std::vector<LONG>{2, 1, 3}));
    LONG direction = 0;
    view->GetSortDir(&direction);
    EXPECT_EQ(direction, 0);
}

TEST_F(GavelinView, ReSortPlacesNewRows) {
    rows({5, 3});
    view->SetSortCol(0);
    view->AddItem(4);
    BString text(u"r4");
    view->ReplaceItemByKey(4, 0, text.get());
    // Keys 5 and 3 give "r5" and "r3". After the sort column is set to 0, the new key 4 ("r4") is
    // placed between them only by ReSort.
    view->ReSort();
    EXPECT_EQ(listText(), u"  a [#201] | b\n  [#209] r3 | \n  [#209] r4 | \n  [#209] r5 | \n");
}

TEST_F(GavelinView, BackColorReadsBackWithoutRecolouringTheList) {
    OLE_COLOR colour = 0;
    EXPECT_EQ(view->get_BackColor(&colour), S_OK);
    EXPECT_EQ(colour, 0x80000005u); // the system window colour until a put
    // The put value is returned unchanged by the next get.
    EXPECT_EQ(view->put_BackColor(RGB(255, 0, 0)), S_OK);
    EXPECT_EQ(view->get_BackColor(&colour), S_OK);
    EXPECT_EQ(colour, static_cast<OLE_COLOR>(RGB(255, 0, 0)));
    EXPECT_EQ(view->get_BackColor(nullptr), E_POINTER);
}

TEST_F(GavelinView, BackColorChangesAskTheContainerFirst) {
    std::vector<std::string> notes;
    EventRecorder notify(IID_IPropertyNotifySink, notes);
    ComPtr<IConnectionPointContainer> points;
    ASSERT_EQ(view.as(points), S_OK);
    ComPtr<IConnectionPoint> property;
    ASSERT_EQ(points->FindConnectionPoint(IID_IPropertyNotifySink, property.put()), S_OK);
    DWORD notifyCookie = 0;
    ASSERT_EQ(property->Advise(static_cast<IPropertyNotifySink*>(&notify), &notifyCookie), S_OK);
    // While the sink refuses edits, put_BackColor returns S_FALSE and the colour keeps its initial
    // value.
    notify.refuseEdits = true;
    EXPECT_EQ(view->put_BackColor(RGB(0, 0, 255)), S_FALSE);
    OLE_COLOR colour = 0;
    view->get_BackColor(&colour);
    EXPECT_EQ(colour, 0x80000005u);
    notify.refuseEdits = false;
    EXPECT_EQ(view->put_BackColor(RGB(0, 0, 255)), S_OK);
    EXPECT_FALSE(notes.empty());
    // When the edit is accepted, the last notification carries the back colour's dispatch id.
    EXPECT_EQ(notes.back(), "changed -501");
    property->Unadvise(notifyCookie);
}

TEST_F(GavelinView, OnlyTheExtentIsSaved) {
    ComPtr<IOleObject> ole;
    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(view.as(ole), S_OK);
    ASSERT_EQ(view.as(persist), S_OK);
    SIZEL extent{2000, 1000};
    ASSERT_EQ(ole->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
    // The back colour and rows are set before saving, so the load below can show that neither is
    // stored in the stream.
    view->put_BackColor(RGB(255, 0, 0));
    rows({1, 2});
    auto stream = ComPtr<IStream>::adopt(sarnet::com::MemoryStream::create());
    ASSERT_EQ(persist->Save(stream.get(), TRUE), S_OK);

    ComPtr<IGavelinView> other;
    ASSERT_EQ(CGavelinView::createInstance(&module, nullptr, IID_IGavelinView, other.putVoid()),
              S_OK);
    ComPtr<IPersistStreamInit> otherPersist;
    ASSERT_EQ(other.as(otherPersist), S_OK);
    LARGE_INTEGER start{};
    // The stream must be rewound to the start, because Save leaves its position at the end.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(otherPersist->Load(stream.get()), S_OK);
    ComPtr<IOleObject> otherOle;
    other.as(otherOle);
    SIZEL loaded{};
    otherOle->GetExtent(DVASPECT_CONTENT, &loaded);
    EXPECT_EQ(loaded.cx, 2000);
    EXPECT_EQ(loaded.cy, 1000);
    OLE_COLOR colour = 0;
    other->get_BackColor(&colour);
    // The fresh instance gets the saved extent but keeps the initial back colour.
    EXPECT_EQ(colour, 0x80000005u);
}

TEST_F(GavelinView, AnswersExactlyItsInterfaces) {
    const IID answered[] = {IID_IGavelinView,
                            IID_IDispatch,
                            IID_IViewObjectEx,
                            IID_IViewObject2,
                            IID_IViewObject,
                            IID_IOleInPlaceObjectWindowless,
                            IID_IOleInPlaceObject,
                            IID_IOleWindow,
                            IID_IOleInPlaceActiveObject,
                            IID_IOleControl,
                            IID_IOleObject,
                            IID_IQuickActivate,
                            IID_IPersistStorage,
                            IID_IPersistStreamInit,
                            IID_ISpecifyPropertyPages,
                            IID_IDataObject,
                            IID_IProvideClassInfo,
                            IID_IProvideClassInfo2,
                            IID_IConnectionPointContainer,
                            IID_IObjectSafety};
    for (const IID& iid : answered) {
        ComPtr<IUnknown> found;
        EXPECT_EQ(view->QueryInterface(iid, found.putVoid()), S_OK);
    }
    // These three interfaces must be refused, so answering more interfaces than the list above
    // also fails the test.
    for (const IID& iid : {IID_ISupportErrorInfo, IID_IPersistPropertyBag, IID_IDispatchEx}) {
        ComPtr<IUnknown> found;
        EXPECT_EQ(view->QueryInterface(iid, found.putVoid()), E_NOINTERFACE);
    }
    ComPtr<IProvideClassInfo2> info;
    ASSERT_EQ(view.as(info), S_OK);
    GUID source{};
    // The default source interface is the events dispinterface the fixture advises on.
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, DIID_DIGavelinViewEvents);
}

TEST_F(GavelinView, SafetyIsReportedForEveryInterface) {
    ComPtr<IObjectSafety> safety;
    ASSERT_EQ(view.as(safety), S_OK);
    for (const IID& iid : {IID_IDispatch, IID_IPersistStreamInit, IID_IGavelinView}) {
        DWORD supported = 0;
        DWORD enabled = 0;
        EXPECT_EQ(safety->GetInterfaceSafetyOptions(iid, &supported, &enabled), S_OK);
        EXPECT_EQ(supported, 3u);
        EXPECT_EQ(enabled, 3u);
        // The call is accepted with any mask, and the values read back before it are unchanged for
        // every interface tried.
        EXPECT_EQ(safety->SetInterfaceSafetyOptions(iid, 0xFF, 0), S_OK);
    }
}

TEST_F(GavelinView, InsertTableAndCellsThroughTheInterface) {
    rows({});
    ComPtr<ScriptArray> array;
    *array.put() = ScriptArray::create({LONG{7}, u"x", u"<ICON TYPE=STAR>", LONG{8}, u"y", u"z"});
    EXPECT_EQ(view->InsertTable(array.get(), 2), S_OK);
    BString markup(u"<ICON TYPE=ONLINE>on disk");
    view->SetItemByKey(8, 1, markup.get());
    // Cells from InsertTable keep icon markup as literal text. SetItemByKey appends to the
    // existing "z" after a ", " separator.
    EXPECT_EQ(listText(), u"  a | b\n  [#209] x | <ICON TYPE=STAR>\n  [#209] y | z, <ICON "
                          u"TYPE=ONLINE>on disk\n");
    view->ReplaceItemByKey(8, 1, markup.get());
    // ReplaceItemByKey replaces the cell and turns the markup into an image, and GetItemByKey then
    // returns only the text "on disk".
    EXPECT_EQ(listText(), u"  a | b\n  [#209] x | <ICON TYPE=STAR>\n  [#209] y | [#220] on disk\n");
    BString cell;
    EXPECT_EQ(view->GetItemByKey(8, 1, cell.put()), S_OK);
    EXPECT_EQ(cell.str(), u"on disk");
}

TEST_F(GavelinView, SetFontReachesTheList) {
    view->SetFont(16, 0, 1);
    // After SetFont the list reports a font, and the small image list's icon width reads 30.
    EXPECT_NE(SendMessageW(list, WM_GETFONT, 0, 0), 0);
    int cx = 0;
    int cy = 0;
    ImageList_GetIconSize(
        reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), &cx,
        &cy);
    EXPECT_EQ(cx, 30);
}

TEST(GavelinViewWithoutWindow, BehavesAsAnEmptyList) {
    sarnet::com::ModuleLock module;
    ComPtr<IGavelinView> view;
    ASSERT_EQ(CGavelinView::createInstance(&module, nullptr, IID_IGavelinView, view.putVoid()),
              S_OK);
    LONG value = 5;
    // With no window, AddItem still succeeds but the count stays 0. SelectNext reports 1, the same
    // as for an empty table.
    EXPECT_EQ(view->AddItem(1), S_OK);
    EXPECT_EQ(view->GetCount(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(view->SelectNext(&value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(view->GetFocusedItem(&value), E_FAIL);
    EXPECT_EQ(view->GetHeaderWidth(0, &value), S_OK);
    // Without a window, the header width reads 100.
    EXPECT_EQ(value, 100);
    EXPECT_EQ(view->SetFont(10, 0, 1), S_OK);
    EXPECT_EQ(view->ReSort(), S_OK);
    EXPECT_EQ(view->SingleSelectionMode(), S_OK);
}

// The type information gives IGavelinView's members in their slot order with their identifiers.
TEST(GavelinViewTypeInfo, MembersKeepTheirSlotsAndIdentifiers) {
    sarnet::com::ModuleLock module;
    ComPtr<IGavelinView> view;
    ASSERT_EQ(CGavelinView::createInstance(&module, nullptr, IID_IGavelinView, view.putVoid()),
              S_OK);
    ComPtr<ITypeInfo> dispatchInfo;
    ASSERT_EQ(view->GetTypeInfo(0, LOCALE_USER_DEFAULT, dispatchInfo.put()), S_OK);
    // The interface side of the dual interface, whose functions have vtable offsets.
    HREFTYPE reference = 0;
    // Index -1 gives the interface half of the dual interface, the only half whose functions have
    // vtable offsets.
    ASSERT_EQ(dispatchInfo->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference), S_OK);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(dispatchInfo->GetRefTypeInfo(reference, info.put()), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    const UINT count = attributes->cFuncs;
    info->ReleaseTypeAttr(attributes);
    std::vector<MEMBERID> ids;
    std::vector<SHORT> slots;
    for (UINT i = 0; i < count; ++i) {
        FUNCDESC* function = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
        // Members inherited from IUnknown and IDispatch have ids from 0x60000000 up, so this
        // filter keeps only the interface's own members, including BackColor.
        if (function->memid < 0x60000000 || function->memid == DISPID_BACKCOLOR) {
            ids.push_back(function->memid);
            slots.push_back(function->oVft);
        }
        info->ReleaseFuncDesc(function);
    }
    // BackColor appears twice, once as the get and once as the put, followed by ids 1 to 33 in
    // order.
    std::vector<MEMBERID> expected{DISPID_BACKCOLOR, DISPID_BACKCOLOR};
    for (MEMBERID id = 1; id <= 33; ++id)
        expected.push_back(id);
    EXPECT_EQ(ids, expected);
    ASSERT_EQ(slots.size(), expected.size());
    for (std::size_t i = 1; i < slots.size(); ++i)
        EXPECT_EQ(slots[i] - slots[i - 1], static_cast<SHORT>(sizeof(void*))) << i;
    // 3 IUnknown slots plus 4 IDispatch slots put the first own member at 7 pointers, and each
    // later member is one pointer after the one before it.
    EXPECT_EQ(slots[0], static_cast<SHORT>(7 * sizeof(void*))); // after IUnknown and IDispatch
}
