/*
 * Exercises the ConnectionPoints helper through a Source object that declares two outgoing
 * interfaces: a private event dispinterface and IPropertyNotifySink. Sinks record every call into
 * a log shared within a test, so the order in which sinks were reached can be compared directly.
 * The fixture owns one source and three sinks. The tests cover finding and enumerating points,
 * Advise and Unadvise with their cookies, the order of event delivery, a sink leaving while an
 * event is delivered, snapshot enumerators, property notifications with edit requests, and
 * releasing the remaining sinks when the source goes away. Reference counts that never delete let
 * each test check exactly which references were returned.
 */
#include "platform/com/ConnectionPoints.h"
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr IID kEvents = {
    0x6A0F5C10, 0x3E2B, 0x4C55, {0x9F, 0x21, 0x0B, 0x7D, 0x2E, 0x1A, 0x9C, 0x20}};
// Not among the interfaces Source declares, so any lookup for it must fail.
constexpr IID kUndeclared = {
    0x6A0F5C10, 0x3E2B, 0x4C55, {0x9F, 0x21, 0x0B, 0x7D, 0x2E, 0x1A, 0x9C, 0x21}};

// An object with the event dispinterface and property notifications as outgoing interfaces.
class Source final : public IConnectionPointContainer {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IConnectionPointContainer) {
            *ppv = static_cast<IConnectionPointContainer*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Never deletes, because the object is a stack member. The count lets tests see that
    // connection points hold references on the source.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
        return points.enumConnectionPoints(ppEnum);
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
        return points.findConnectionPoint(riid, ppCP);
    }

    ULONG refs = 1;
    // Built with the owning object and the declared interfaces. Enumeration returns the points in
    // this list's order.
    sarnet::com::ConnectionPoints points{this, {kEvents, IID_IPropertyNotifySink}};
};

// A sink that records what reached it into a log shared by all sinks of a test.
class Sink final : public IDispatch, public IPropertyNotifySink {
public:
    Sink(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    // Sink has two IUnknown bases, so all callers use the IDispatch one as the single identity
    // that the snapshot test compares against.
    IUnknown* unknown() { return static_cast<IDispatch*>(this); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == kEvents || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
        } else if (riid == IID_IPropertyNotifySink && notifies) {
            *ppv = static_cast<IPropertyNotifySink*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        ++refs;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // Logs the event, runs the optional hook (used to unadvise from inside delivery), then returns
    // the configured result so a test can make one sink fail.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        log.push_back(name + " event " + std::to_string(id));
        if (onEvent)
            onEvent();
        return answer;
    }
    HRESULT STDMETHODCALLTYPE OnChanged(DISPID id) override {
        log.push_back(name + " changed " + std::to_string(id));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID id) override {
        log.push_back(name + " edit " + std::to_string(id));
        // S_FALSE refuses the edit; the source's requestEdit then reports false.
        return allowEdit ? S_OK : S_FALSE;
    }

    std::string name;
    std::vector<std::string>& log;
    ULONG refs = 1;
    bool notifies = true;
    bool allowEdit = true;
    HRESULT answer = S_OK;
    std::function<void()> onEvent;
};

class ConnectionPointsTest : public testing::Test {
protected:
    // Uses EXPECT rather than ASSERT so a failed lookup returns null instead of leaving the helper
    // early.
    IConnectionPoint* find(REFIID iid) {
        IConnectionPoint* point = nullptr;
        EXPECT_EQ(source.FindConnectionPoint(iid, &point), S_OK);
        return point;
    }
    // Calls each sink connected to the event interface and returns the helper's count. With three
    // sinks, one of which answers E_FAIL, the test expects 2.
    size_t fire(DISPID id) {
        return source.points.fire(kEvents, [&](IDispatch* sink) {
            DISPPARAMS none{};
            return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
        });
    }

    Source source;
    std::vector<std::string> log;
    Sink a{"a", log}, b{"b", log}, c{"c", log};
};

TEST_F(ConnectionPointsTest, OnePointPerDeclaredInterfaceSharingTheObjectsReferences) {
    IConnectionPoint* point = find(kEvents);
    ASSERT_NE(point, nullptr);
    // The connection point holds a reference on the source, which it shares with the object, so
    // finding one raises the source's count from 1 to 2.
    EXPECT_EQ(source.refs, 2u);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, kEvents);
    IConnectionPointContainer* container = nullptr;
    EXPECT_EQ(point->GetConnectionPointContainer(&container), S_OK);
    EXPECT_EQ(container, &source);
    container->Release();
    point->Release();
    EXPECT_EQ(source.refs, 1u);

    // Preset to junk so the test sees the failed lookup clear it.
    IConnectionPoint* none = reinterpret_cast<IConnectionPoint*>(1);
    EXPECT_EQ(source.FindConnectionPoint(kUndeclared, &none), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(source.FindConnectionPoint(kEvents, nullptr), E_POINTER);
}

TEST_F(ConnectionPointsTest, EnumeratesThePointsInDeclaredOrder) {
    IEnumConnectionPoints* points = nullptr;
    ASSERT_EQ(source.EnumConnectionPoints(&points), S_OK);
    IConnectionPoint* got[3] = {};
    ULONG fetched = 0;
    // Asking for 3 when only 2 points exist yields S_FALSE, with fetched telling how many were
    // filled.
    EXPECT_EQ(points->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    IID first{}, second{};
    got[0]->GetConnectionInterface(&first);
    got[1]->GetConnectionInterface(&second);
    EXPECT_EQ(first, kEvents);
    EXPECT_EQ(second, IID_IPropertyNotifySink);
    got[0]->Release();
    got[1]->Release();
    points->Release();
    EXPECT_EQ(source.refs, 1u);
}

TEST_F(ConnectionPointsTest, EventsReachEverySinkInConnectionOrder) {
    IConnectionPoint* point = find(kEvents);
    DWORD cookies[3] = {};
    ASSERT_EQ(point->Advise(b.unknown(), &cookies[0]), S_OK);
    ASSERT_EQ(point->Advise(a.unknown(), &cookies[1]), S_OK);
    ASSERT_EQ(point->Advise(c.unknown(), &cookies[2]), S_OK);
    // Zero is never handed out as a cookie, which is why Unadvise(0) below fails.
    EXPECT_NE(cookies[0], 0u);
    EXPECT_NE(cookies[0], cookies[1]);
    EXPECT_NE(cookies[1], cookies[2]);

    a.answer = E_FAIL; // a failing sink keeps no one else from the event
    EXPECT_EQ(fire(7), 2u);
    // Delivery follows Advise order (b, a, c), not name order, and a's failure still lets c
    // receive the event.
    EXPECT_EQ(log, (std::vector<std::string>{"b event 7", "a event 7", "c event 7"}));

    log.clear();
    EXPECT_EQ(point->Unadvise(cookies[1]), S_OK);
    // A cookie works once: the second Unadvise of the same cookie finds no connection.
    EXPECT_EQ(point->Unadvise(cookies[1]), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
    fire(8);
    EXPECT_EQ(log, (std::vector<std::string>{"b event 8", "c event 8"}));
    point->Unadvise(cookies[0]);
    point->Unadvise(cookies[2]);
    point->Release();
    // Each connection held one reference on its sink; after every Unadvise each sink is back to
    // its owner's single reference.
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(b.refs, 1u);
    EXPECT_EQ(c.refs, 1u);
}

TEST_F(ConnectionPointsTest, SinkLeavingDuringAnEventDoesNotDisturbTheOthers) {
    IConnectionPoint* point = find(kEvents);
    DWORD cookieA = 0, cookieB = 0;
    point->Advise(a.unknown(), &cookieA);
    point->Advise(b.unknown(), &cookieB);
    // Sink a disconnects itself while its own Invoke runs. b must still get the event, and a's
    // reference must be returned.
    a.onEvent = [&] { EXPECT_EQ(point->Unadvise(cookieA), S_OK); };
    fire(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a event 1", "b event 1"}));
    EXPECT_EQ(a.refs, 1u);
    point->Unadvise(cookieB);
    point->Release();
}

TEST_F(ConnectionPointsTest, SinkWithoutTheInterfaceCannotConnect) {
    IConnectionPoint* point = find(IID_IPropertyNotifySink);
    a.notifies = false;
    DWORD cookie = 5;
    // A failed Advise still writes 0 into the cookie, overwriting the 5.
    EXPECT_EQ(point->Advise(a.unknown(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    // A null sink or a null cookie pointer is rejected with E_POINTER before anything is
    // connected.
    EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(point->Advise(b.unknown(), nullptr), E_POINTER);
    EXPECT_EQ(a.refs, 1u);
    point->Release();
}

TEST_F(ConnectionPointsTest, EnumeratedConnectionsAreASnapshot) {
    IConnectionPoint* point = find(kEvents);
    DWORD cookieA = 0, cookieB = 0;
    point->Advise(a.unknown(), &cookieA);
    point->Advise(b.unknown(), &cookieB);
    IEnumConnections* connections = nullptr;
    ASSERT_EQ(point->EnumConnections(&connections), S_OK);
    // Unadvised after the enumerator was taken, so the snapshot still lists a and still holds a
    // reference to it.
    point->Unadvise(cookieA);

    CONNECTDATA data[3] = {};
    ULONG fetched = 0;
    EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    // Each CONNECTDATA carries an AddRef'd pointer, which the test must release.
    EXPECT_EQ(data[0].pUnk, static_cast<IDispatch*>(&a));
    EXPECT_EQ(data[0].dwCookie, cookieA);
    EXPECT_EQ(data[1].dwCookie, cookieB);
    data[0].pUnk->Release();
    data[1].pUnk->Release();

    IEnumConnections* clone = nullptr;
    EXPECT_EQ(connections->Reset(), S_OK);
    EXPECT_EQ(connections->Skip(1), S_OK);
    ASSERT_EQ(connections->Clone(&clone), S_OK);
    connections->Release();
    // A null fetched pointer is accepted when asking for a single element.
    EXPECT_EQ(clone->Next(1, data, nullptr), S_OK);
    EXPECT_EQ(data[0].dwCookie, cookieB);
    data[0].pUnk->Release();
    // The clone starts at the position where the original stood after Skip(1), so only one element
    // was left and skipping another runs past the end.
    EXPECT_EQ(clone->Skip(1), S_FALSE);
    clone->Release();
    EXPECT_EQ(a.refs, 1u); // the snapshot gave back the unadvised sink too
    point->Unadvise(cookieB);
    point->Release();
}

TEST_F(ConnectionPointsTest, PropertyNotificationsAndEditRequests) {
    IConnectionPoint* point = find(IID_IPropertyNotifySink);
    DWORD cookieA = 0, cookieB = 0;
    point->Advise(a.unknown(), &cookieA);
    point->Advise(b.unknown(), &cookieB);
    // DISPID_BACKCOLOR is -501, as the log lines below show.
    source.points.propertyChanged(DISPID_BACKCOLOR);
    EXPECT_TRUE(source.points.requestEdit(DISPID_BACKCOLOR));
    a.allowEdit = false;
    // Edit requests stop at the first refusal: the log holds "a edit" for this call but no "b
    // edit", so b is never asked.
    EXPECT_FALSE(source.points.requestEdit(DISPID_BACKCOLOR));
    EXPECT_EQ(log, (std::vector<std::string>{"a changed -501", "b changed -501", "a edit -501",
                                             "b edit -501", "a edit -501"}));
    point->Unadvise(cookieA);
    point->Unadvise(cookieB);
    point->Release();
}

// Sinks still connected when the object goes get their references back.
TEST(ConnectionPointsLifetime, ObjectReleasesRemainingSinks) {
    std::vector<std::string> log;
    Sink sink{"s", log};
    {
        Source source;
        IConnectionPoint* point = nullptr;
        ASSERT_EQ(source.FindConnectionPoint(kEvents, &point), S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(sink.unknown(), &cookie), S_OK);
        point->Release();
        // After the point is released, the connection alone keeps the sink's count at 2.
        EXPECT_EQ(sink.refs, 2u);
    }
    // Destroying the source released the sink it still held, with no Unadvise needed.
    EXPECT_EQ(sink.refs, 1u);
}

} // namespace
