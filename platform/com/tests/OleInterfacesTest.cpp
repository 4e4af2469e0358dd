/*
 * Checks that the identifiers declared for the OLE, control and browser interfaces match their
 * registered text form, and that the control misc-status flag combinations equal the decimal
 * values the registration uses. A constant table pairs each identifier, taken from uuidOf or a
 * named constant, with its expected braced upper-case string. A single loop formats each
 * identifier with guidToString and compares it as a whole string. A second test ORs named OLEMISC
 * flags and compares the result against fixed numbers, so a wrong value in any flag constant shows
 * as a changed sum.
 */
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row: a display name used only to label failures, the identifier under test, and its
// expected text.
struct KnownInterface {
    const char* name;
    // Refers to the identifier as uuidOf or the named constant gives it, so the row checks that
    // very declaration.
    const IID& iid;
    // Braced, upper-case text compared as a whole string, so the letter case and hyphen layout
    // that guidToString produces are checked too.
    const char* text;
};

// The identifiers as the registry lists them under Interface; a slip in any field of the
// declarations shows here.
const KnownInterface kInterfaces[] = {
    {"IOleObject", sarnet::uuidOf<IOleObject>(), "{00000112-0000-0000-C000-000000000046}"},
    {"IOleClientSite", sarnet::uuidOf<IOleClientSite>(), "{00000118-0000-0000-C000-000000000046}"},
    {"IOleWindow", sarnet::uuidOf<IOleWindow>(), "{00000114-0000-0000-C000-000000000046}"},
    {"IOleInPlaceObject", sarnet::uuidOf<IOleInPlaceObject>(),
     "{00000113-0000-0000-C000-000000000046}"},
    {"IOleInPlaceObjectWindowless", sarnet::uuidOf<IOleInPlaceObjectWindowless>(),
     "{1C2056CC-5EF4-101B-8BC8-00AA003E3B29}"},
    {"IOleInPlaceActiveObject", sarnet::uuidOf<IOleInPlaceActiveObject>(),
     "{00000117-0000-0000-C000-000000000046}"},
    {"IOleInPlaceUIWindow", sarnet::uuidOf<IOleInPlaceUIWindow>(),
     "{00000115-0000-0000-C000-000000000046}"},
    {"IOleInPlaceFrame", sarnet::uuidOf<IOleInPlaceFrame>(),
     "{00000116-0000-0000-C000-000000000046}"},
    {"IOleInPlaceSite", sarnet::uuidOf<IOleInPlaceSite>(),
     "{00000119-0000-0000-C000-000000000046}"},
    {"IOleInPlaceSiteEx", sarnet::uuidOf<IOleInPlaceSiteEx>(),
     "{9C2CAD80-3424-11CF-B670-00AA004CD6D8}"},
    {"IOleInPlaceSiteWindowless", sarnet::uuidOf<IOleInPlaceSiteWindowless>(),
     "{922EADA0-3424-11CF-B670-00AA004CD6D8}"},
    {"IOleContainer", sarnet::uuidOf<IOleContainer>(), "{0000011B-0000-0000-C000-000000000046}"},
    {"IOleControl", sarnet::uuidOf<IOleControl>(), "{B196B288-BAB4-101A-B69C-00AA00341D07}"},
    {"IOleControlSite", sarnet::uuidOf<IOleControlSite>(),
     "{B196B289-BAB4-101A-B69C-00AA00341D07}"},
    {"ISpecifyPropertyPages", sarnet::uuidOf<ISpecifyPropertyPages>(),
     "{B196B28B-BAB4-101A-B69C-00AA00341D07}"},
    {"IQuickActivate", sarnet::uuidOf<IQuickActivate>(), "{CF51ED10-62FE-11CF-BF86-00A0C9034836}"},
    {"IOleCommandTarget", sarnet::uuidOf<IOleCommandTarget>(),
     "{B722BCCB-4E68-101B-A2BC-00AA00404770}"},
    {"IAdviseSink", sarnet::uuidOf<IAdviseSink>(), "{0000010F-0000-0000-C000-000000000046}"},
    {"IAdviseSinkEx", sarnet::uuidOf<IAdviseSinkEx>(), "{3AF24290-0C96-11CE-A0CF-00AA00600AB8}"},
    {"IDataObject", sarnet::uuidOf<IDataObject>(), "{0000010E-0000-0000-C000-000000000046}"},
    {"IEnumFORMATETC", sarnet::uuidOf<IEnumFORMATETC>(), "{00000103-0000-0000-C000-000000000046}"},
    {"IViewObject", sarnet::uuidOf<IViewObject>(), "{0000010D-0000-0000-C000-000000000046}"},
    {"IViewObject2", sarnet::uuidOf<IViewObject2>(), "{00000127-0000-0000-C000-000000000046}"},
    {"IViewObjectEx", sarnet::uuidOf<IViewObjectEx>(), "{3AF24292-0C96-11CE-A0CF-00AA00600AB8}"},
    {"IStorage", sarnet::uuidOf<IStorage>(), "{0000000B-0000-0000-C000-000000000046}"},
    {"IPersistStorage", sarnet::uuidOf<IPersistStorage>(),
     "{0000010A-0000-0000-C000-000000000046}"},
    {"IPersistStreamInit", sarnet::uuidOf<IPersistStreamInit>(),
     "{7FD52380-4E07-101B-AE2D-08002B2EC713}"},
    {"IPersistPropertyBag", sarnet::uuidOf<IPersistPropertyBag>(),
     "{37D84F60-42CB-11CE-8135-00AA004BB851}"},
    {"IPropertyBag", sarnet::uuidOf<IPropertyBag>(), "{55272A00-42CB-11CE-8135-00AA004BB851}"},
    {"IWebBrowser", sarnet::uuidOf<IWebBrowser>(), "{EAB22AC1-30C1-11CF-A7EB-0000C05BAE0B}"},
    {"IWebBrowserApp", sarnet::uuidOf<IWebBrowserApp>(), "{0002DF05-0000-0000-C000-000000000046}"},
    {"IWebBrowser2", sarnet::uuidOf<IWebBrowser2>(), "{D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}"},
    {"SID_SWebBrowserApp", SID_SWebBrowserApp, "{0002DF05-0000-0000-C000-000000000046}"},
};

TEST(OleInterfacesTest, IdentifiersAreTheRegisteredOnes) {
    // Every row is checked even after an earlier one fails, because EXPECT_EQ does not stop the
    // loop.
    for (const auto& known : kInterfaces) {
        // Adds the row's name to any failure message from this iteration, which would otherwise
        // show only the two strings.
        SCOPED_TRACE(known.name);
        EXPECT_EQ(sarnet::com::guidToString(known.iid), known.text);
    }
}

// The misc status values registered for the controls decode into the bits they stand for.
TEST(OleInterfacesTest, MiscStatusValuesOfTheControls) {
    // The flag set registered for in-place controls; because the named constants are ORed, a wrong
    // value in any one of them changes the total.
    const DWORD inPlaceControl = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE |
                                 OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
                                 OLEMISC_RECOMPOSEONRESIZE;
    // 131473 is the same decimal that the registrar test's class script writes under MiscStatus\1.
    EXPECT_EQ(inPlaceControl, 131473u);
    // The difference, 132497 - 131473 = 1024, must come entirely from OLEMISC_INVISIBLEATRUNTIME,
    // so that flag has to be a bit not already in the set.
    EXPECT_EQ(inPlaceControl | OLEMISC_INVISIBLEATRUNTIME, 132497u);
}

} // namespace
