// What a container and an embedded object exchange about data and drawing: data formats and
// media, advise sinks, the data object and the view object that draws into a device context.
#pragma once

#include "platform/com/Moniker.h"
#include "platform/com/Stream.h"

// Only pointers to these are used here, so declarations suffice.
struct IStorage;
struct LOGPALETTE;

using CLIPFORMAT = WORD;
using HMETAFILEPICT = HANDLE;
using HENHMETAFILE = HANDLE;

// Aspects are distinct bits, so the aspects argument of SetAdvise can carry several at once.
#define DVASPECT_CONTENT 1
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8
#define DVASPECT_OPAQUE 16
#define DVASPECT_TRANSPARENT 32

// Media types are bits: FORMATETC.tymed may combine several to accept any of them, while
// STGMEDIUM.tymed holds exactly one, which selects the live member of its union.
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8
#define TYMED_GDI 16
#define TYMED_MFPICT 32
#define TYMED_ENHMF 64

#define DATADIR_GET 1
#define DATADIR_SET 2

// Advise flags for DAdvise and SetAdvise; the ADVFCACHE values take bits the ADVF values leave
// free, so both can share one word.
#define ADVF_NODATA 1
#define ADVF_PRIMEFIRST 2
#define ADVF_ONLYONCE 4
#define ADVF_DATAONSTOP 64
#define ADVFCACHE_NOHANDLER 8
#define ADVFCACHE_FORCEBUILTIN 16
#define ADVFCACHE_ONSAVE 32

// Bits reported by GetViewStatus and passed to IAdviseSinkEx::OnViewStatusChange.
#define VIEWSTATUS_OPAQUE 1
#define VIEWSTATUS_SOLIDBKGND 2
#define VIEWSTATUS_DVASPECTOPAQUE 4
#define VIEWSTATUS_DVASPECTTRANSPARENT 8
#define VIEWSTATUS_SURFACE 16
#define VIEWSTATUS_3DSURFACE 32

// Values written through pHitResult by QueryHitPoint and QueryHitRect, from a miss (0) up to a
// direct hit (3).
#define HITRESULT_OUTSIDE 0
#define HITRESULT_TRANSPARENT 1
#define HITRESULT_CLOSE 2
#define HITRESULT_HIT 3

// Modes for DVEXTENTINFO.dwExtentMode, passed to GetNaturalExtent.
#define DVEXTENT_CONTENT 0
#define DVEXTENT_INTEGRAL 1

// A variable-length block: tdSize counts the whole block, and each offset points from the start of
// the structure to a string or the device mode placed in the bytes that continue past tdData.
struct DVTARGETDEVICE {
    DWORD tdSize;
    WORD tdDriverNameOffset;
    WORD tdDeviceNameOffset;
    WORD tdPortNameOffset;
    WORD tdExtDevmodeOffset;
    BYTE tdData[1];
};

// Describes requested or offered data: a format, a target device (null for none), an aspect, an
// item index and the acceptable media.
struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
using LPFORMATETC = FORMATETC*;

// Whoever releases the medium goes through pUnkForRelease when it is set instead of freeing the
// handle in the union.
struct STGMEDIUM {
    DWORD tymed;
    union {
        HBITMAP hBitmap;
        HMETAFILEPICT hMetaFilePict;
        HENHMETAFILE hEnhMetaFile;
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
};
using LPSTGMEDIUM = STGMEDIUM*;

// cb holds the size of this structure.
struct DVEXTENTINFO {
    ULONG cb;
    DWORD dwExtentMode;
    SIZEL sizelProposed;
};

// Every notification returns void, so a sink cannot report failure back to the object that calls
// it.
struct IAdviseSink : public IUnknown {
    virtual void STDMETHODCALLTYPE OnDataChange(FORMATETC* pFormatetc, STGMEDIUM* pStgmed) = 0;
    virtual void STDMETHODCALLTYPE OnViewChange(DWORD dwAspect, LONG lindex) = 0;
    virtual void STDMETHODCALLTYPE OnRename(IMoniker* pmk) = 0;
    virtual void STDMETHODCALLTYPE OnSave() = 0;
    virtual void STDMETHODCALLTYPE OnClose() = 0;
};
using LPADVISESINK = IAdviseSink*;
// Binds each interface to its identifier so QueryInterface can ask for it by type.
SARNET_DEFINE_IID(IAdviseSink, 0x0000010F, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x46);

// Adds view-status notifications to the plain sink, carrying VIEWSTATUS bits.
struct IAdviseSinkEx : public IAdviseSink {
    virtual void STDMETHODCALLTYPE OnViewStatusChange(DWORD dwViewStatus) = 0;
};
SARNET_DEFINE_IID(IAdviseSinkEx, 0x3AF24290, 0x0C96, 0x11CE, 0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60,
                  0x0A, 0xB8);

// One advise connection: dwConnection is the token DAdvise returns through pdwConnection and
// DUnadvise takes back.
struct STATDATA {
    FORMATETC formatetc;
    DWORD advf;
    IAdviseSink* pAdvSink;
    DWORD dwConnection;
};

// Next fetches up to celt items into rgelt and reports how many through pceltFetched, returning
// S_FALSE when fewer than celt remain.
struct IEnumFORMATETC : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** ppenum) = 0;
};
SARNET_DEFINE_IID(IEnumFORMATETC, 0x00000103, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);

struct IEnumSTATDATA : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, STATDATA* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumSTATDATA** ppenum) = 0;
};
SARNET_DEFINE_IID(IEnumSTATDATA, 0x00000105, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);

// GetData fills a medium the caller then owns, GetDataHere writes into a medium the caller
// provides, and SetData with fRelease set hands the medium's ownership to the object.
struct IDataObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pformatetc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* pformatectIn,
                                                            FORMATETC* pformatetcOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium,
                                              BOOL fRelease) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dwDirection,
                                                    IEnumFORMATETC** ppenumFormatEtc) = 0;
    virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* pformatetc, DWORD advf,
                                              IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD dwConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
};
using LPDATAOBJECT = IDataObject*;
SARNET_DEFINE_IID(IDataObject, 0x0000010E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x46);

// Asked between bands of a long drawing whether to go on; FALSE stops it.
using DrawContinueProc = BOOL(STDMETHODCALLTYPE*)(ULONG_PTR dwContinue);

// Draw calls pfnContinue with dwContinue between bands; Freeze returns a token in pdwFreeze that
// Unfreeze takes back to end a frozen view.
struct IViewObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect,
                                           DVTARGETDEVICE* ptd, HDC hdcTargetDev, HDC hdcDraw,
                                           LPCRECTL lprcBounds, LPCRECTL lprcWBounds,
                                           DrawContinueProc pfnContinue, ULONG_PTR dwContinue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColorSet(DWORD dwDrawAspect, LONG lindex, void* pvAspect,
                                                  DVTARGETDEVICE* ptd, HDC hicTargetDev,
                                                  LOGPALETTE** ppColorSet) = 0;
    virtual HRESULT STDMETHODCALLTYPE Freeze(DWORD dwDrawAspect, LONG lindex, void* pvAspect,
                                             DWORD* pdwFreeze) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unfreeze(DWORD dwFreeze) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD advf,
                                                IAdviseSink* pAdvSink) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* pAspects, DWORD* pAdvf,
                                                IAdviseSink** ppAdvSink) = 0;
};
SARNET_DEFINE_IID(IViewObject, 0x0000010D, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x46);

// GetExtent reports the size of the given aspect through lpsizel.
struct IViewObject2 : public IViewObject {
    virtual HRESULT STDMETHODCALLTYPE GetExtent(DWORD dwDrawAspect, LONG lindex,
                                                DVTARGETDEVICE* ptd, LPSIZEL lpsizel) = 0;
};
SARNET_DEFINE_IID(IViewObject2, 0x00000127, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);

// Adds rectangle, view-status, hit-testing and natural-extent queries; hit tests answer with
// HITRESULT values and GetViewStatus with VIEWSTATUS bits.
struct IViewObjectEx : public IViewObject2 {
    virtual HRESULT STDMETHODCALLTYPE GetRect(DWORD dwAspect, LPRECTL pRect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetViewStatus(DWORD* pdwStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryHitPoint(DWORD dwAspect, LPCRECT pRectBounds,
                                                    POINT ptlLoc, LONG lCloseHint,
                                                    DWORD* pHitResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryHitRect(DWORD dwAspect, LPCRECT pRectBounds,
                                                   LPCRECT pRectLoc, LONG lCloseHint,
                                                   DWORD* pHitResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNaturalExtent(DWORD dwAspect, LONG lindex,
                                                       DVTARGETDEVICE* ptd, HDC hicTargetDev,
                                                       DVEXTENTINFO* pExtentInfo,
                                                       LPSIZEL pSizel) = 0;
};
SARNET_DEFINE_IID(IViewObjectEx, 0x3AF24292, 0x0C96, 0x11CE, 0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60,
                  0x0A, 0xB8);
