// The DOM document the platform serves in-process, and the part of its interfaces the system
// uses: loading from a path, a file: URL, an http(s) URL or a string, the parse error, the
// document's text and XPath selection.
#pragma once

#include "platform/com/Dispatch.h"

struct IXMLDOMNodeList;
struct IXMLDOMParseError;

struct IXMLDOMNode : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) = 0;
    // The text of the node and everything below it, leading and trailing white space removed.
    virtual HRESULT STDMETHODCALLTYPE get_text(BSTR* text) = 0;
    // The node and everything below it as XML text.
    virtual HRESULT STDMETHODCALLTYPE get_xml(BSTR* xmlString) = 0;
    // The nodes an XPath expression selects from this node; E_FAIL for a bad expression.
    virtual HRESULT STDMETHODCALLTYPE selectNodes(BSTR queryString,
                                                  IXMLDOMNodeList** resultList) = 0;
    // The first such node; S_FALSE and null when there is none.
    virtual HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR queryString,
                                                       IXMLDOMNode** resultNode) = 0;
};
SARNET_DEFINE_IID(IXMLDOMNode, 0x2933BF80, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E,
                  0x60);

struct IXMLDOMNodeList : public IDispatch {
    // S_FALSE and null past the end.
    virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** listItem) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_length(LONG* listLength) = 0;
    // The next node of the list's own iteration; S_FALSE and null past the end.
    virtual HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** nextItem) = 0;
    virtual HRESULT STDMETHODCALLTYPE reset() = 0;
};
SARNET_DEFINE_IID(IXMLDOMNodeList, 0x2933BF82, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                  0x3E, 0x60);

struct IXMLDOMParseError : public IDispatch {
    // 0 after a successful load.
    virtual HRESULT STDMETHODCALLTYPE get_errorCode(LONG* errorCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_url(BSTR* urlString) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_reason(BSTR* reasonString) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_line(LONG* lineNumber) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_linepos(LONG* linePosition) = 0;
};
SARNET_DEFINE_IID(IXMLDOMParseError, 0x3EFAA426, 0x272F, 0x11D2, 0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A,
                  0x77, 0x82);

struct IXMLDOMDocument : public IXMLDOMNode {
    virtual HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** errorObj) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* isAsync) = 0;
    // Loads always complete before load returns; the setting is kept for callers that read it.
    virtual HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL isAsync) = 0;
    // A Windows path, a file: URL or an http(s) URL as VT_BSTR. S_FALSE and VARIANT_FALSE when
    // the document cannot be read or is not well-formed (the parse error says why).
    virtual HRESULT STDMETHODCALLTYPE load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) = 0;
    virtual HRESULT STDMETHODCALLTYPE loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) = 0;
};
SARNET_DEFINE_IID(IXMLDOMDocument, 0x2933BF81, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                  0x3E, 0x60);

SARNET_DEFINE_GUID(CLSID_DOMDocument, 0x2933BF90, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F,
                   0x98, 0x3E, 0x60);
