// Basic types and constants of COM and OLE Automation.
#pragma once

#include "platform/com/ComErrors.h"

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// A counted string: the byte length sits in the four bytes before the first character, and a
// terminating zero follows the last. A null BSTR is the empty string.
using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

using VARIANT_BOOL = SHORT;
// VARIANT_TRUE has all sixteen bits set, so a test against 1 misses it; test against VARIANT_FALSE
// instead.
#define VARIANT_TRUE static_cast<VARIANT_BOOL>(-1)
#define VARIANT_FALSE static_cast<VARIANT_BOOL>(0)

using VARTYPE = USHORT;
using DISPID = LONG;
using MEMBERID = DISPID;
using HREFTYPE = DWORD;
using DATE = double;
using DOUBLE = double;
using OLE_COLOR = DWORD;
using PROPID = ULONG;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;

// Currency: a fixed-point number scaled by 10000.
union CY {
    // On a little-endian target, Lo is the low 32 bits of int64 and Hi the signed high 32 bits.
    struct {
        ULONG Lo;
        LONG Hi;
    } s;
    // The value times 10000: a currency amount of 1.5 is int64 15000, and -0.0001 is -1.
    LONGLONG int64;
};

// Variant types.
enum VARENUM : VARTYPE {
    // Zero is VT_EMPTY, so a zero-filled variant reads as empty.
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_INT_PTR = 37,
    VT_UINT_PTR = 38,
    // VT_ARRAY and VT_BYREF are flags combined with a base type: VT_ARRAY | VT_I4 is 0x2003, and
    // VT_BYREF | VT_BSTR is 0x4008.
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_ILLEGAL = 0xffff,
    // Masking with VT_TYPEMASK removes the flag bits to get the base type: 0x4008 & 0x0fff is 8,
    // VT_BSTR.
    VT_ILLEGALMASKED = 0x0fff,
    VT_TYPEMASK = 0x0fff,
};

// Dispatch identifiers with a fixed meaning.
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
// In a property put, DISPID_PROPERTYPUT is the named-argument id of the new value.
#define DISPID_PROPERTYPUT (-3)
// Asking for DISPID_NEWENUM returns an enumerator over a collection.
#define DISPID_NEWENUM (-4)
#define DISPID_EVALUATE (-5)
#define DISPID_CONSTRUCTOR (-6)
#define DISPID_DESTRUCTOR (-7)
#define DISPID_COLLECT (-8)
#define DISPID_STARTENUM DISPID_UNKNOWN
// Stock properties.
#define DISPID_AUTOSIZE (-500)
#define DISPID_BACKCOLOR (-501)
#define DISPID_BACKSTYLE (-502)
#define DISPID_BORDERCOLOR (-503)
#define DISPID_BORDERSTYLE (-504)
#define DISPID_BORDERWIDTH (-505)
#define DISPID_DRAWMODE (-507)
#define DISPID_DRAWSTYLE (-508)
#define DISPID_DRAWWIDTH (-509)
#define DISPID_FILLCOLOR (-510)
#define DISPID_FILLSTYLE (-511)
#define DISPID_FONT (-512)
#define DISPID_FORECOLOR (-513)
#define DISPID_ENABLED (-514)
#define DISPID_HWND (-515)
#define DISPID_TABSTOP (-516)
#define DISPID_TEXT (-517)
#define DISPID_CAPTION (-518)
#define DISPID_BORDERVISIBLE (-519)
#define DISPID_APPEARANCE (-520)
#define DISPID_MOUSEPOINTER (-521)
#define DISPID_MOUSEICON (-522)
#define DISPID_PICTURE (-523)
#define DISPID_VALID (-524)
#define DISPID_READYSTATE (-525)
// Stock events.
#define DISPID_CLICK (-600)
#define DISPID_DBLCLICK (-601)
#define DISPID_KEYDOWN (-602)
#define DISPID_KEYPRESS (-603)
#define DISPID_KEYUP (-604)
#define DISPID_MOUSEDOWN (-605)
#define DISPID_MOUSEMOVE (-606)
#define DISPID_MOUSEUP (-607)
#define DISPID_ERROREVENT (-608)
#define DISPID_READYSTATECHANGE (-609)
#define DISPID_THIS (-613)
// Ambient properties of a container.
#define DISPID_AMBIENT_BACKCOLOR (-701)
#define DISPID_AMBIENT_DISPLAYNAME (-702)
#define DISPID_AMBIENT_FONT (-703)
#define DISPID_AMBIENT_FORECOLOR (-704)
#define DISPID_AMBIENT_LOCALEID (-705)
#define DISPID_AMBIENT_MESSAGEREFLECT (-706)
#define DISPID_AMBIENT_SCALEUNITS (-707)
#define DISPID_AMBIENT_TEXTALIGN (-708)
#define DISPID_AMBIENT_USERMODE (-709)
#define DISPID_AMBIENT_UIDEAD (-710)
#define DISPID_AMBIENT_SHOWGRABHANDLES (-711)
#define DISPID_AMBIENT_SHOWHATCHING (-712)
#define DISPID_AMBIENT_DISPLAYASDEFAULT (-713)
#define DISPID_AMBIENT_SUPPORTSMNEMONICS (-714)
#define DISPID_AMBIENT_AUTOCLIP (-715)
#define DISPID_AMBIENT_APPEARANCE (-716)
#define DISPID_AMBIENT_CODEPAGE (-725)
#define DISPID_AMBIENT_PALETTE (-726)
#define DISPID_AMBIENT_CHARSET (-727)
#define DISPID_AMBIENT_TRANSFERPRIORITY (-728)
#define DISPID_AMBIENT_RIGHTTOLEFT (-732)
#define DISPID_AMBIENT_TOPTOBOTTOM (-733)

// Kinds of IDispatch::Invoke call.
#define DISPATCH_METHOD 0x1
// The kinds are bits; a caller that cannot tell a method from a property get passes
// DISPATCH_METHOD | DISPATCH_PROPERTYGET, which is 0x3.
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPATCH_CONSTRUCT 0x4000

#ifndef LOCALE_NEUTRAL
// Each locale constant is defined only when the platform headers have not already done so, so
// their definitions take precedence.
#define LOCALE_NEUTRAL 0x0000u
#endif
#ifndef LOCALE_INVARIANT
#define LOCALE_INVARIANT 0x007Fu
#endif
#ifndef LOCALE_USER_DEFAULT
#define LOCALE_USER_DEFAULT 0x0400u
#endif
#ifndef LOCALE_SYSTEM_DEFAULT
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#endif
#ifndef LOCALE_NOUSEROVERRIDE
// A flag combined with a locale id, not a locale by itself.
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#endif

// Class contexts.
enum CLSCTX : DWORD {
    // The contexts are single bits, and they may be combined.
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
};
// CLSCTX_INPROC is 0x3, CLSCTX_SERVER is 0x15 and CLSCTX_ALL is 0x17.
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL                                                                                 \
    (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// Apartment models of CoInitializeEx.
enum COINIT : DWORD {
    // COINIT_MULTITHREADED is zero, so it is the model whenever COINIT_APARTMENTTHREADED is
    // absent; the other values are flags, as in COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE
    // = 0x6.
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
};

// Only declared, so it can be used only through a pointer, as in CoGetClassObject.
struct COSERVERINFO;
