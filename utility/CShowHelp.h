// ShowHelp: opens the web client's compiled help, which lies beside this deliverable, in the
// system's help viewer HH, and asks the viewer that this object family started before to quit,
// so that one viewer is open at a time. The current viewer is one per process.
#pragma once

#include "Morvane.h"
#include "platform/com/ComObject.h"

#include <optional>
#include <string>

class CShowHelp final : public sarnet::com::ComObject<CShowHelp, IShowHelp> {
public:
    using Interfaces =
        sarnet::com::InterfaceList<IShowHelp, IDispatch, ISupportErrorInfo, IObjectSafety>;
    static const sarnet::com::ObjectClass& objectClass();

    // Forgets the current viewer without ending it.
    CShowHelp();

    HRESULT STDMETHODCALLTYPE ShowHelp(BSTR bstrHelpContext) override;
    HRESULT STDMETHODCALLTYPE ShowHelp2(BSTR bstrHelpContext, BSTR bstrParams) override;

private:
    // The folder of this deliverable's module file; nothing when the module path is unknown.
    static std::optional<std::string> helpDirectory();
    // Appends the help directory, a separator unless the line already ends with one, and the
    // help context.
    static void appendHelpFile(std::string& commandLine, const std::string& directory,
                               BSTR bstrHelpContext);
    // Asks the current viewer to quit, starts the new one and remembers it.
    static void startViewer(const std::string& commandLine);
    static void forgetViewer();
};
