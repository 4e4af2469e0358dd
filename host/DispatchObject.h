// The script's face of a COM object: a script Proxy whose property reads, writes and calls go
// through IDispatch (GetIDsOfNames, then Invoke with property get, property put, or method),
// plus attachEvent and detachEvent for the object's default event interface.
//
// Whether a name is read as a property or handed out as a method comes from the object's type
// information; without it, a property get is tried first.
#pragma once

#include "host/ControlSite.h"
#include "host/EventSink.h"
#include "platform/com/Com.h"

#include <duktape.h>

#include <string>
#include <unordered_map>

namespace sarnet::host {

class DispatchObject {
public:
    // Sets up the Proxy handler and the event functions in the engine; once per engine.
    static void install(duk_context* ctx);
    // Pushes a script object for `dispatch` (holding its own reference).
    static void push(duk_context* ctx, IDispatch* dispatch);
    // The COM object behind a script object made by push, or null.
    static IDispatch* dispatchOf(duk_context* ctx, duk_idx_t index);
    // Releases every event connection while the engine still runs (at the page's end).
    static void disconnectAll();
    // Gives the script object at `index` the site of its control: when the script lets go of
    // the object, the control is taken off the page before it is released.
    static void setSite(duk_context* ctx, duk_idx_t index, ControlSite* site);

    IDispatch* dispatch() const { return m_dispatch.get(); }

private:
    struct Member {
        DISPID id = DISPID_UNKNOWN;
        bool method = false;   // called rather than read
        bool property = false; // read without arguments
    };

    explicit DispatchObject(IDispatch* dispatch);
    ~DispatchObject();

    static DispatchObject* fromTarget(duk_context* ctx, duk_idx_t target);
    static duk_ret_t finalize(duk_context* ctx);
    static duk_ret_t trapGet(duk_context* ctx);
    static duk_ret_t trapSet(duk_context* ctx);
    static duk_ret_t trapHas(duk_context* ctx);
    static duk_ret_t callMember(duk_context* ctx);
    static duk_ret_t describe(duk_context* ctx);
    static duk_ret_t attachEvent(duk_context* ctx);
    static duk_ret_t detachEvent(duk_context* ctx);

    // GetIDsOfNames and what the type information says of the member.
    HRESULT resolve(const std::string& name, Member& member);
    void learnTypeInfo();
    // Pushes the result or the error; false for an error.
    bool invoke(duk_context* ctx, const std::string& name, DISPID id, WORD flags,
                duk_idx_t firstArgument, duk_idx_t argumentCount);
    bool propertyGet(duk_context* ctx, const std::string& name, const Member& member,
                     bool& notAProperty);
    // Pushes true/false or an error; false for an error.
    static bool changeEvent(duk_context* ctx, bool attach);
    HRESULT connectEvents(duk_context* ctx);

    com::ComPtr<IDispatch> m_dispatch;
    std::unordered_map<std::string, Member> m_members;
    std::unordered_map<DISPID, Member> m_typeMembers;
    bool m_typeInfoRead = false;
    com::ComPtr<ITypeInfo> m_eventInfo;
    com::ComPtr<EventSink> m_events;
    com::ComPtr<ControlSite> m_site;
    void* m_proxy = nullptr;
};

} // namespace sarnet::host
