/*
 * Wraps a COM object's IDispatch as a script Proxy. push creates a heap DispatchObject, stores its
 * pointer on a plain target object that carries a finalizer, and wraps that target with the shared
 * handler that install left in the heap stash. The get, set and has traps turn each key into a
 * DISPID through resolve, which caches per name and reads type information once. A read either
 * fetches a property through Invoke or hands out a native function, cached on the target, whose
 * callMember invokes the member. Two static tables lead from proxies and live objects back to
 * their wrappers, and attachEvent and detachEvent connect lazily to the object's default source
 * interface through an EventSink.
 */
#include "host/DispatchObject.h"

#include "host/ScriptError.h"
#include "host/ScriptValues.h"
#include "platform/nls/Ansi.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

namespace sarnet::host {

namespace {

// Keys that begin with byte 0xFF are hidden symbols, which scripts cannot see or enumerate.
constexpr const char* kHandler = "\377dispatchHandler";
constexpr const char* kAttach = "\377attachEvent";
constexpr const char* kDetach = "\377detachEvent";
constexpr const char* kObject = "\377object";
constexpr const char* kTarget = "\377target";
constexpr const char* kId = "\377id";
constexpr const char* kName = "\377name";
const std::string kMethodCache = "\377m:";

// Maps a proxy's heap pointer to its wrapper. push fills it and the destructor erases the entry,
// so a proxy whose wrapper was deleted is no longer found by dispatchOf, setSite or changeEvent.
std::unordered_map<void*, DispatchObject*>& byProxy() {
    static std::unordered_map<void*, DispatchObject*> objects;
    return objects;
}

// Every wrapper that has been constructed and not yet destroyed; disconnectAll walks it.
std::unordered_set<DispatchObject*>& liveObjects() {
    static std::unordered_set<DispatchObject*> objects;
    return objects;
}

// Arguments of one Invoke, converted from the script and freed afterwards.
class Arguments {
public:
    Arguments() = default;
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    // Clears every slot, including those left unconverted when read stopped at a failing argument.
    ~Arguments() {
        for (VARIANT& value : m_values)
            VariantClear(&value);
    }

    // The script's arguments, last first as DISPPARAMS wants them.
    HRESULT read(duk_context* ctx, duk_idx_t first, duk_idx_t count) {
        // All slots are initialised before any conversion, so the destructor can clear each one
        // even when read returns early.
        m_values.resize(static_cast<size_t>(count));
        for (auto& value : m_values)
            VariantInit(&value);
        for (duk_idx_t i = 0; i < count; ++i) {
            // Script argument i goes to slot count-1-i: for f(a, b, c), a lands in slot 2 and c in
            // slot 0.
            HRESULT hr = ScriptValues::toVariant(ctx, first + i,
                                                 &m_values[static_cast<size_t>(count - 1 - i)]);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // The result points into this object's storage, so the Arguments must outlive the Invoke that
    // uses it. For a property put the one named argument DISPID_PROPERTYPUT marks the value, as
    // IDispatch requires.
    DISPPARAMS params(bool propertyPut) {
        DISPPARAMS params{m_values.empty() ? nullptr : m_values.data(), nullptr,
                          static_cast<UINT>(m_values.size()), 0};
        if (propertyPut) {
            params.rgdispidNamedArgs = &m_putId;
            params.cNamedArgs = 1;
        }
        return params;
    }

private:
    std::vector<VARIANT> m_values;
    // A member rather than a local, so rgdispidNamedArgs stays valid for as long as the arguments
    // do.
    DISPID m_putId = DISPID_PROPERTYPUT;
};

// The errors that propertyGet takes to mean the member cannot be read without arguments, so it is
// treated as a method.
bool isMissingProperty(HRESULT hr) {
    return hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_BADPARAMCOUNT ||
           hr == DISP_E_PARAMNOTOPTIONAL;
}

} // namespace

DispatchObject::DispatchObject(IDispatch* dispatch) : m_dispatch(dispatch) {
    // Registered here so that disconnectAll can reach it.
    liveObjects().insert(this);
}

// The lookup entries go first, then the event connection, then the control is taken off its site;
// the COM references held in the members are released only after this body.
DispatchObject::~DispatchObject() {
    liveObjects().erase(this);
    if (m_proxy)
        byProxy().erase(m_proxy);
    if (m_events)
        m_events->disconnect();
    if (m_site)
        m_site->detach();
}

// Stores the handler with its three traps under a hidden key in the heap stash, next to the two
// event functions that trapGet hands out. push reads the handler back, so this must run before any
// push.
void DispatchObject::install(duk_context* ctx) {
    duk_push_heap_stash(ctx);
    duk_push_object(ctx);
    duk_push_c_function(ctx, trapGet, 3);
    duk_put_prop_string(ctx, -2, "get");
    duk_push_c_function(ctx, trapSet, 4);
    duk_put_prop_string(ctx, -2, "set");
    duk_push_c_function(ctx, trapHas, 2);
    duk_put_prop_string(ctx, -2, "has");
    duk_put_prop_string(ctx, -2, kHandler);
    duk_push_c_function(ctx, attachEvent, 2);
    duk_put_prop_string(ctx, -2, kAttach);
    duk_push_c_function(ctx, detachEvent, 2);
    duk_put_prop_string(ctx, -2, kDetach);
    duk_pop(ctx);
}

// The target owns the wrapper: finalize deletes it when the engine collects the target. The proxy
// is left on top of the stack for the caller, and its heap pointer becomes the key in byProxy.
void DispatchObject::push(duk_context* ctx, IDispatch* dispatch) {
    auto* object = new DispatchObject(dispatch);
    duk_push_object(ctx);
    duk_push_pointer(ctx, object);
    duk_put_prop_string(ctx, -2, kObject);
    duk_push_c_function(ctx, finalize, 2);
    duk_set_finalizer(ctx, -2);
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kHandler);
    duk_remove(ctx, -2);
    // Consumes the target and the handler below it and pushes the proxy in their place.
    duk_push_proxy(ctx, 0);
    object->m_proxy = duk_get_heapptr(ctx, -1);
    byProxy()[object->m_proxy] = object;
}

// Only proxies made by push are found; any other value is ignored without an error.
void DispatchObject::setSite(duk_context* ctx, duk_idx_t index, ControlSite* site) {
    auto found = byProxy().find(duk_get_heapptr(ctx, index));
    if (found != byProxy().end())
        found->second->m_site = site;
}

// Returns the wrapper's pointer without adding a reference.
IDispatch* DispatchObject::dispatchOf(duk_context* ctx, duk_idx_t index) {
    if (!duk_is_object(ctx, index))
        return nullptr;
    auto found = byProxy().find(duk_get_heapptr(ctx, index));
    return found == byProxy().end() ? nullptr : found->second->dispatch();
}

// Only drops the event connections; the wrappers stay registered until finalize deletes them.
void DispatchObject::disconnectAll() {
    for (DispatchObject* object : liveObjects()) {
        if (object->m_events) {
            object->m_events->disconnect();
            object->m_events.reset();
        }
    }
}

// Null when the target has no stored pointer or after finalize has cleared it; each trap checks
// for that.
DispatchObject* DispatchObject::fromTarget(duk_context* ctx, duk_idx_t target) {
    duk_get_prop_string(ctx, target, kObject);
    auto* object = static_cast<DispatchObject*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    return object;
}

// The pointer is cleared before the delete, so a trap or callMember that reaches this target later
// gets null and reports an error instead of using a freed wrapper.
duk_ret_t DispatchObject::finalize(duk_context* ctx) {
    DispatchObject* object = fromTarget(ctx, 0);
    if (object) {
        duk_push_pointer(ctx, nullptr);
        duk_put_prop_string(ctx, 0, kObject);
        delete object;
    }
    return 0;
}

void DispatchObject::learnTypeInfo() {
    // Set first, so a failure anywhere below is not retried on later lookups. Only type
    // information 0 is read.
    m_typeInfoRead = true;
    UINT count = 0;
    if (FAILED(m_dispatch->GetTypeInfoCount(&count)) || count == 0)
        return;
    com::ComPtr<ITypeInfo> info;
    if (FAILED(m_dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put())) || !info)
        return;
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes)) || !attributes)
        return;
    for (UINT i = 0; i < attributes->cFuncs; ++i) {
        FUNCDESC* function = nullptr;
        if (FAILED(info->GetFuncDesc(i, &function)) || !function)
            continue;
        // Functions and variables with the same memid share one entry, so a member can gain both
        // flags.
        Member& member = m_typeMembers[function->memid];
        member.id = function->memid;
        // Plain functions and property getters that take parameters become methods; parameterless
        // getters and put entries become properties.
        if (function->invkind == INVOKE_FUNC)
            member.method = true;
        else if (function->invkind == INVOKE_PROPERTYGET && function->cParams > 0)
            member.method = true;
        else
            member.property = true;
        info->ReleaseFuncDesc(function);
    }
    // Variables of a dispinterface are always properties.
    for (UINT i = 0; i < attributes->cVars; ++i) {
        VARDESC* variable = nullptr;
        if (FAILED(info->GetVarDesc(i, &variable)) || !variable)
            continue;
        Member& member = m_typeMembers[variable->memid];
        member.id = variable->memid;
        member.property = true;
        info->ReleaseVarDesc(variable);
    }
    info->ReleaseTypeAttr(attributes);
}

// Cached by exact name, so each name costs one GetIDsOfNames; failed lookups are not cached and
// are asked again each time. A DISPID absent from the type information gets a Member with neither
// flag, which propertyGet handles as unknown.
HRESULT DispatchObject::resolve(const std::string& name, Member& member) {
    if (auto found = m_members.find(name); found != m_members.end()) {
        member = found->second;
        return S_OK;
    }
    std::u16string wide = Ansi::utf8ToUtf16(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = m_dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    if (!m_typeInfoRead)
        learnTypeInfo();
    member = Member{};
    if (auto known = m_typeMembers.find(id); known != m_typeMembers.end())
        member = known->second;
    member.id = id;
    m_members[name] = member;
    return S_OK;
}

// Reads arguments from stack slots firstArgument onwards. A put passes no result variant. On
// success exactly one value is pushed; on failure an error is pushed for the caller to throw.
bool DispatchObject::invoke(duk_context* ctx, const std::string& name, DISPID id, WORD flags,
                            duk_idx_t firstArgument, duk_idx_t argumentCount) {
    Arguments arguments;
    HRESULT hr = arguments.read(ctx, firstArgument, argumentCount);
    if (FAILED(hr)) {
        ScriptError(name + ": " + ScriptError::hex(hr) + " an argument cannot be passed", hr)
            .push(ctx);
        return false;
    }
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    DISPPARAMS params = arguments.params(put);
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    UINT argumentError = 0;
    // Clears the thread's error object so one left by an earlier call is not taken for this
    // call's.
    SetErrorInfo(0, nullptr);
    // The object stays alive through the call even if an event handler drops the script's
    // last reference to it.
    com::ComPtr<IDispatch> keep = m_dispatch;
    hr = keep->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, put ? nullptr : &result,
                      &info, &argumentError);
    if (FAILED(hr)) {
        VariantClear(&result);
        ScriptError::fromCall(name, hr, &info).push(ctx);
        return false;
    }
    // Checked only after a successful call; the result is dropped so no value reaches the script.
    if (ScriptEngine::from(ctx).exiting()) {
        // An event handler called host.exit during the call: the calling code unwinds too.
        VariantClear(&result);
        ScriptError("host.exit").push(ctx);
        return false;
    }
    ScriptValues::push(ctx, result);
    VariantClear(&result);
    return true;
}

// Members flagged by type information go straight through invoke. For the unknown kind,
// notAProperty is set only for the errors in isMissingProperty; then nothing is pushed and true is
// returned so the caller hands out a function.
bool DispatchObject::propertyGet(duk_context* ctx, const std::string& name, const Member& member,
                                 bool& notAProperty) {
    notAProperty = false;
    if (member.property || member.method)
        return invoke(ctx, name, member.id, DISPATCH_PROPERTYGET, 0, 0);
    // Unknown kind: read it, and take it for a method when it cannot be read.
    Arguments none;
    DISPPARAMS params = none.params(false);
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    SetErrorInfo(0, nullptr);
    com::ComPtr<IDispatch> keep = m_dispatch;
    const HRESULT hr = keep->Invoke(member.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                    &params, &result, &info, nullptr);
    if (FAILED(hr)) {
        VariantClear(&result);
        if (isMissingProperty(hr)) {
            ScriptError::fromCall(name, hr, &info); // clears what the object left
            notAProperty = true;
            return true;
        }
        ScriptError::fromCall(name, hr, &info).push(ctx);
        return false;
    }
    ScriptValues::push(ctx, result);
    VariantClear(&result);
    return true;
}

namespace {

// The property key at `index` as text; false for symbols and other non-string keys.
bool keyName(duk_context* ctx, duk_idx_t index, std::string& name) {
    // Duktape symbols are strings internally, hence the second test; hidden keys such as the
    // stored pointer never reach COM.
    if (!duk_is_string(ctx, index) || duk_is_symbol(ctx, index))
        return false;
    duk_size_t length = 0;
    const char* text = duk_get_lstring(ctx, index, &length);
    name.assign(text, length);
    return true;
}

// Builds a varargs native function carrying the target, DISPID and name as hidden properties.
// Holding the target keeps the wrapper alive as long as the function lives.
void pushMemberFunction(duk_context* ctx, duk_idx_t target, const std::string& name, DISPID id,
                        duk_c_function call) {
    duk_push_c_function(ctx, call, DUK_VARARGS);
    duk_dup(ctx, target);
    duk_put_prop_string(ctx, -2, kTarget);
    duk_push_int(ctx, id);
    duk_put_prop_string(ctx, -2, kId);
    duk_push_lstring(ctx, name.data(), name.size());
    duk_put_prop_string(ctx, -2, kName);
    // Kept on the target, so that repeated calls do not build new functions.
    duk_dup(ctx, -1);
    duk_put_prop_lstring(ctx, target, (kMethodCache + name).data(),
                         kMethodCache.size() + name.size());
}

} // namespace

duk_ret_t DispatchObject::trapGet(duk_context* ctx) {
    // [target key receiver]
    bool ok = true;
    {
        // The locals live in this block so they are destroyed before duk_throw, which does not
        // return normally and would skip their destructors.
        std::string name;
        DispatchObject* object = fromTarget(ctx, 0);
        if (!keyName(ctx, 1, name) || !object) {
            duk_push_undefined(ctx);
        } else if (name == "attachEvent" || name == "detachEvent") {
            duk_push_heap_stash(ctx);
            duk_get_prop_string(ctx, -1, name == "attachEvent" ? kAttach : kDetach);
        } else if (duk_get_prop_lstring(ctx, 0, (kMethodCache + name).data(),
                                        kMethodCache.size() + name.size()),
                   duk_is_function(ctx, -1)) {
            // cached method
        } else {
            // Drops the non-function value that the cache lookup pushed.
            duk_pop(ctx);
            Member member;
            const HRESULT hr = object->resolve(name, member);
            if (FAILED(hr)) {
                // These fall back only when the object lacks the name, so converting the proxy to
                // a string still works.
                if (name == "toString" || name == "valueOf") {
                    duk_push_c_function(ctx, describe, 0);
                } else if (name == "toJSON") {
                    // JSON.stringify asks for it; a COM object has none.
                    duk_push_undefined(ctx);
                } else {
                    ScriptError("Object doesn't support property or method '" + name + "' (" +
                                    ScriptError::hex(hr) + ")",
                                hr)
                        .push(ctx);
                    ok = false;
                }
            } else if (member.method && !member.property) {
                // Pure methods are never read; they come back as callable functions.
                pushMemberFunction(ctx, 0, name, member.id, callMember);
            } else {
                bool notAProperty = false;
                ok = object->propertyGet(ctx, name, member, notAProperty);
                // The name is remembered as a method and its function cached, so later reads skip
                // the failed property get.
                if (ok && notAProperty) {
                    object->m_members[name].method = true;
                    pushMemberFunction(ctx, 0, name, member.id, callMember);
                }
            }
        }
    }
    if (!ok)
        return duk_throw(ctx);
    return 1;
}

// Every write is a DISPATCH_PROPERTYPUT with the value at slot 2 as its only argument. Returning
// true tells the Proxy the set succeeded; the value invoke pushed stays below it.
duk_ret_t DispatchObject::trapSet(duk_context* ctx) {
    // [target key value receiver]
    bool ok = true;
    {
        std::string name;
        DispatchObject* object = fromTarget(ctx, 0);
        // Symbol keys cannot be set, and neither can anything on a target whose wrapper was
        // deleted.
        if (!keyName(ctx, 1, name) || !object) {
            ScriptError("A property of an ActiveX object needs a name").push(ctx);
            ok = false;
        } else {
            Member member;
            const HRESULT hr = object->resolve(name, member);
            if (FAILED(hr)) {
                ScriptError("Object doesn't support property or method '" + name + "' (" +
                                ScriptError::hex(hr) + ")",
                            hr)
                    .push(ctx);
                ok = false;
            } else {
                ok = object->invoke(ctx, name, member.id, DISPATCH_PROPERTYPUT, 2, 1);
            }
        }
    }
    if (!ok)
        return duk_throw(ctx);
    duk_push_true(ctx);
    return 1;
}

// Answers the in operator: true for the two event names and for any name the object resolves,
// which also fills the name cache.
duk_ret_t DispatchObject::trapHas(duk_context* ctx) {
    bool found = false;
    {
        std::string name;
        DispatchObject* object = fromTarget(ctx, 0);
        Member member;
        found = keyName(ctx, 1, name) && object &&
                (name == "attachEvent" || name == "detachEvent" ||
                 SUCCEEDED(object->resolve(name, member)));
    }
    duk_push_boolean(ctx, found);
    return 1;
}

duk_ret_t DispatchObject::callMember(duk_context* ctx) {
    // The stack holds only the call's arguments, so the count is taken before anything is pushed
    // and the arguments start at index 0.
    const duk_idx_t count = duk_get_top(ctx);
    bool ok = true;
    {
        duk_push_current_function(ctx);
        duk_get_prop_string(ctx, -1, kTarget);
        DispatchObject* object = fromTarget(ctx, -1);
        duk_pop(ctx);
        duk_get_prop_string(ctx, -1, kId);
        const DISPID id = duk_get_int(ctx, -1);
        duk_pop(ctx);
        duk_get_prop_string(ctx, -1, kName);
        const std::string name = duk_safe_to_string(ctx, -1);
        duk_pop_2(ctx);
        // fromTarget gives null once finalize has cleared the target's pointer.
        if (!object) {
            ScriptError(name + ": the object is gone").push(ctx);
            ok = false;
        } else {
            // Both flags are passed so that a property getter with parameters also accepts the
            // call.
            ok = object->invoke(ctx, name, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, 0, count);
        }
    }
    if (!ok)
        return duk_throw(ctx);
    return 1;
}

duk_ret_t DispatchObject::describe(duk_context* ctx) {
    duk_push_string(ctx, "[object ActiveXObject]");
    return 1;
}

// Takes the default source IID from IProvideClassInfo2, then keeps the type information of the
// coclass interface flagged both default and source, for event name lookups. The sink is stored
// only after its connect succeeds, so after a failure m_events stays empty and a later attachEvent
// tries again.
HRESULT DispatchObject::connectEvents(duk_context* ctx) {
    com::ComPtr<IProvideClassInfo2> classInfo;
    HRESULT hr = m_dispatch->QueryInterface(classInfo.put());
    if (FAILED(hr))
        return hr;
    IID events{};
    hr = classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events);
    if (FAILED(hr))
        return hr;
    com::ComPtr<ITypeInfo> coclass;
    hr = classInfo->GetClassInfo(coclass.put());
    if (FAILED(hr) || !coclass)
        return FAILED(hr) ? hr : E_FAIL;
    TYPEATTR* attributes = nullptr;
    hr = coclass->GetTypeAttr(&attributes);
    if (FAILED(hr))
        return hr;
    const UINT implemented = attributes->cImplTypes;
    coclass->ReleaseTypeAttr(attributes);
    for (UINT i = 0; i < implemented && !m_eventInfo; ++i) {
        INT flags = 0;
        HREFTYPE reference = 0;
        com::ComPtr<ITypeInfo> candidate;
        if (FAILED(coclass->GetImplTypeFlags(i, &flags)) ||
            (flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) !=
                (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) ||
            FAILED(coclass->GetRefTypeOfImplType(i, &reference)) ||
            FAILED(coclass->GetRefTypeInfo(reference, candidate.put())))
            continue;
        m_eventInfo = candidate;
    }
    if (!m_eventInfo)
        return E_NOINTERFACE;
    com::ComPtr<EventSink> sink =
        com::ComPtr<EventSink>::adopt(EventSink::create(ScriptEngine::from(ctx), events));
    hr = sink->connect(m_dispatch.get());
    if (FAILED(hr))
        return hr;
    m_events = sink;
    return S_OK;
}

// The receiver must be a proxy made by push. An object that raises no events, or an unknown event
// name, only logs to stderr and gives the script false. Event names are looked up in the source
// interface's type information, not through the object's GetIDsOfNames.
bool DispatchObject::changeEvent(duk_context* ctx, bool attach) {
    // this: the object; [name function]
    duk_push_this(ctx);
    auto found = byProxy().find(duk_get_heapptr(ctx, -1));
    duk_pop(ctx);
    const std::string call = attach ? "attachEvent" : "detachEvent";
    if (found == byProxy().end()) {
        ScriptError(call + " needs an ActiveX object").push(ctx);
        return false;
    }
    if (!duk_is_string(ctx, 0) || !duk_is_function(ctx, 1)) {
        ScriptError(call + " needs an event name and a function").push(ctx);
        return false;
    }
    DispatchObject* object = found->second;
    const std::string name = duk_get_string(ctx, 0);
    if (!object->m_events) {
        const HRESULT hr = object->connectEvents(ctx);
        if (FAILED(hr)) {
            std::fprintf(stderr, "pagehost: %s(\"%s\"): the object raises no events (%s)\n",
                         call.c_str(), name.c_str(), ScriptError::hex(hr).c_str());
            duk_push_false(ctx);
            return true;
        }
    }
    std::u16string wide = Ansi::utf8ToUtf16(name);
    LPOLESTR names[] = {wide.data()};
    MEMBERID id = MEMBERID_NIL;
    if (FAILED(object->m_eventInfo->GetIDsOfNames(names, 1, &id))) {
        std::fprintf(stderr, "pagehost: %s: the object has no event \"%s\"\n", call.c_str(),
                     name.c_str());
        duk_push_false(ctx);
        return true;
    }
    if (attach) {
        // Slot 1 is the handler function. Attaching it twice registers it twice, and each detach
        // removes one entry.
        object->m_events->add(id, 1);
        duk_push_true(ctx);
    } else {
        duk_push_boolean(ctx, object->m_events->remove(id, 1));
    }
    return true;
}

duk_ret_t DispatchObject::attachEvent(duk_context* ctx) {
    if (!changeEvent(ctx, true))
        return duk_throw(ctx);
    return 1;
}

duk_ret_t DispatchObject::detachEvent(duk_context* ctx) {
    if (!changeEvent(ctx, false))
        return duk_throw(ctx);
    return 1;
}

} // namespace sarnet::host
