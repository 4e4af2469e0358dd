// The part every framework object shares, control or plain automation object: its reference
// count and the module lock it holds while it lives, aggregation (the controlling unknown),
// scripting safety, class information, error information and its connection points.
//
// An object does not derive from ObjectBase directly but through ComObject (ComObject.h), which
// supplies QueryInterface over the class's declared interface list and IDispatch.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/ModuleLock.h"
#include "platform/com/ObjectClass.h"
#include "platform/com/ObjectInterfaces.h"

#include <atomic>
#include <functional>
#include <memory>

namespace sarnet::com {

class ObjectBase : public IObjectSafety,
                   public ISupportErrorInfo,
                   public IProvideClassInfo2,
                   public IConnectionPointContainer {
public:
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

    const ObjectClass& objectClass() const { return m_class; }

    // The object's own IUnknown, whatever aggregates it: the count that decides its life.
    HRESULT internalQueryInterface(REFIID riid, void** ppv);
    ULONG internalAddRef();
    ULONG internalRelease();
    // What the object's interfaces answer for IUnknown: the outer object when aggregated.
    IUnknown* controllingUnknown();
    // The non-delegating IUnknown an aggregate holds; the object's own identity otherwise.
    IUnknown* innerUnknown();
    // The aggregate's outer object; null when standalone.
    IUnknown* outerUnknown() const { return m_outer; }

    // Holds `module` until the object is destroyed and remembers the aggregate's outer object
    // (null when standalone). Called once, by the creating factory, before the object is used.
    void attach(ModuleLock* module, IUnknown* outer);

    // IObjectSafety, as the class's SafetyPolicy says.
    HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID riid, DWORD* pdwSupportedOptions,
                                                        DWORD* pdwEnabledOptions) override;
    HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID riid, DWORD dwOptionSetMask,
                                                        DWORD dwEnabledOptions) override;

    // ISupportErrorInfo: S_OK for the class's errorInfoInterfaces, S_FALSE otherwise.
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;

    // IProvideClassInfo2: the coclass from the class's type library; its default source
    // interface.
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** ppTI) override;
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD dwGuidKind, GUID* pGUID) override;

    // IConnectionPointContainer over the class's connectionPoints.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

protected:
    explicit ObjectBase(const ObjectClass& objectClass);
    virtual ~ObjectBase();

    // The interface `riid` of the object, without a reference; null when the object does not
    // declare it. ComObject answers from the class's interface list.
    virtual void* findInterface(REFIID riid) = 0;

    // Runs once the object is attached, before it is handed out; a failure destroys it and
    // becomes the result of its creation.
    virtual HRESULT finalConstruct() { return S_OK; }
    // Runs when the last reference goes, while the whole object still exists: stop threads,
    // destroy windows, release sites here. Overrides call the base's last.
    virtual void finalRelease() {}

    // Raises an event of the outgoing interface `iid` on every sink, in connection order;
    // `raise` calls one sink (the generated <Events>_Raise functions fit). Returns how many
    // sinks took it. The object stays alive while its sinks run.
    size_t fire(REFIID iid, const std::function<HRESULT(IDispatch*)>& raise);
    // The property notifications, skipped while the container has frozen events.
    void propertyChanged(DISPID dispid);
    // False when a sink refuses the change; true while events are frozen.
    bool requestEdit(DISPID dispid);
    // Container's IOleControl::FreezeEvents count.
    bool eventsFrozen() const { return m_freezeCount > 0; }
    void freezeEvents(bool freeze);
    const ConnectionPoints& connectionPoints() const { return *m_points; }

    // Makes `description` the thread's error information for a failure of interface `iid` and
    // returns `hr`, so that a method can `return error(...)`.
    HRESULT error(const OLECHAR* description, REFIID iid, HRESULT hr);

private:
    // The non-delegating IUnknown of an aggregated object.
    class Inner final : public IUnknown {
    public:
        explicit Inner(ObjectBase& object) : m_object(object) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
            return m_object.internalQueryInterface(riid, ppv);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return m_object.internalAddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return m_object.internalRelease(); }

    private:
        ObjectBase& m_object;
    };

    const ObjectClass& m_class;
    std::atomic<ULONG> m_refs{1};
    ModuleLock* m_module = nullptr;
    IUnknown* m_outer = nullptr; // not counted: the outer object owns this one
    Inner m_inner{*this};
    std::unique_ptr<ConnectionPoints> m_points;
    DWORD m_enabledSafety = 0;
    int m_freezeCount = 0;
};

} // namespace sarnet::com
