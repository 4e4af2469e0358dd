// ShowHelp against a recording HH: the exact command lines, and which viewer is asked to quit.
#include "utility/CShowHelp.h"

#include "TestModule.h"
#include "ViewerLog.h"
#include "platform/com/Com.h"
#include "platform/fs/PathMapper.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <thread>

namespace {

using morvane::test::ViewerLog;
using sarnet::com::BString;
using sarnet::com::ComPtr;

// A failed creation is recorded by EXPECT_EQ, and the test goes on with whatever the factory left
// in the pointer.
ComPtr<IShowHelp> newShowHelp() {
    ComPtr<IShowHelp> help;
    EXPECT_EQ(CShowHelp::createInstance(&morvane::test::testModule(), nullptr, IID_IShowHelp,
                                        help.putVoid()),
              S_OK);
    return help;
}

// A null text gives a default-constructed BString instead of an empty one; this is how the null
// context and null options cases reach the object.
BString bstr(const char16_t* text) {
    return text ? BString(std::u16string_view(text)) : BString();
}

// The folder of the program these tests run in, which holds CShowHelp, as a Windows path.
std::string moduleFolder() {
    // /proc/self/exe is the running test program; its canonical parent folder, mapped to a Windows
    // path, replaces "<dir>" in the expected command lines.
    return sarnet::PathMapper::toWindows(
        std::filesystem::canonical("/proc/self/exe").parent_path());
}

// Member order matters: m_prefix is built before m_log installs the recording viewer into it, and
// m_log is destroyed first, so leftover viewers are ended while the prefix still exists.
class ShowHelpTest : public testing::Test {
protected:
    sarnet::test::TempPrefix m_prefix;
    ViewerLog m_log{m_prefix};
};

struct LineCase {
    const char* title;
    const char16_t* context;
    const char16_t* params; // ShowHelp when there are none
    bool second;            // ShowHelp2
    std::string expected;   // with "<dir>" for the module's folder
};

// gtest prints a failing parameter with PrintTo; only the title is printed, not the raw pointers.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.title;
}

class ShowHelpLines : public ShowHelpTest, public testing::WithParamInterface<LineCase> {};

TEST_P(ShowHelpLines, ViewerGetsTheExactCommandLine) {
    auto help = newShowHelp();
    const LineCase& c = GetParam();
    const HRESULT hr = c.second ? help->ShowHelp2(bstr(c.context).get(), bstr(c.params).get())
                                : help->ShowHelp(bstr(c.context).get());
    EXPECT_EQ(hr, S_OK);
    std::string expected = c.expected;
    // Each expected line holds exactly one five-character "<dir>", so find never yields npos here.
    expected.replace(expected.find("<dir>"), 5, moduleFolder());
    const auto starts = m_log.waitForStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].commandLine, expected);
}

// An expected line is "HH", a space, then for ShowHelp2 the options and one more space, then the
// folder, a backslash and the context as given. For example, options "-mapid 12" with
// "WebClient.chm" give "HH -mapid 12 <dir>\WebClient.chm", while empty or null options leave two
// spaces. Spaces in the context are not quoted, and a null context leaves the line ending in the
// backslash. Non-ASCII text arrives in the ANSI code page, so U+00E9 becomes the single byte 0xE9.
const LineCase kLines[] = {
    {"HelpFileAndTopic", u"WebClient.chm::/intro.htm", nullptr, false,
     "HH <dir>\\WebClient.chm::/intro.htm"},
    {"ContextUnchangedAndUnquoted", u"Help Files\\a b.chm", nullptr, false,
     "HH <dir>\\Help Files\\a b.chm"},
    {"NullContextIsEmpty", nullptr, nullptr, false, "HH <dir>\\"},
    {"OptionsBeforeTheFolder", u"WebClient.chm", u"-mapid 12", true,
     "HH -mapid 12 <dir>\\WebClient.chm"},
    {"EmptyOptionsKeepTheirSpace", u"WebClient.chm", u"", true, "HH  <dir>\\WebClient.chm"},
    {"NullOptionsAreEmpty", u"WebClient.chm", nullptr, true, "HH  <dir>\\WebClient.chm"},
    {"AnsiCodePage", u"Hilfe \u00fc.chm", u"-\u00e9", true, "HH -\xe9 <dir>\\Hilfe \xfc.chm"},
};

// Each title becomes the test's name, so titles must stay unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ShowHelpLines, testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.title); });

// With one object, the second call must make the first viewer log its quit.
TEST_F(ShowHelpTest, SecondCallOnOneObjectAsksTheFirstViewerToQuit) {
    auto help = newShowHelp();
    ASSERT_EQ(help->ShowHelp(bstr(u"one.chm").get()), S_OK);
    const auto first = m_log.waitForStarts(1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(help->ShowHelp2(bstr(u"two.chm").get(), bstr(u"").get()), S_OK);
    EXPECT_TRUE(m_log.waitForQuit(first[0].pid));
    const auto both = m_log.waitForStarts(2);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_FALSE(m_log.quitRecorded(both[1].pid));
}

// Both objects exist before either call, yet the second object's call still ends the viewer that
// the first object started.
TEST_F(ShowHelpTest, OtherObjectsOfTheFamilyShareTheCurrentViewer) {
    auto first = newShowHelp();
    auto second = newShowHelp();
    ASSERT_EQ(first->ShowHelp(bstr(u"one.chm").get()), S_OK);
    const auto started = m_log.waitForStarts(1);
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(second->ShowHelp(bstr(u"two.chm").get()), S_OK);
    EXPECT_TRUE(m_log.waitForQuit(started[0].pid));
    EXPECT_EQ(m_log.waitForStarts(2).size(), 2u);
}

// Here the newer object is created only after the older one's viewer is running, and its first
// call starts another viewer without ending that one.
TEST_F(ShowHelpTest, NewObjectLeavesTheOlderObjectsViewerOpen) {
    auto older = newShowHelp();
    ASSERT_EQ(older->ShowHelp(bstr(u"one.chm").get()), S_OK);
    const auto started = m_log.waitForStarts(1);
    ASSERT_EQ(started.size(), 1u);

    auto newer = newShowHelp();
    ASSERT_EQ(newer->ShowHelp(bstr(u"two.chm").get()), S_OK);
    const auto both = m_log.waitForStarts(2);
    ASSERT_EQ(both.size(), 2u);
    // The newer viewer is the current one now: a further call ends it, not the older one.
    ASSERT_EQ(newer->ShowHelp(bstr(u"three.chm").get()), S_OK);
    EXPECT_TRUE(m_log.waitForQuit(both[1].pid));
    // The result is unused; waiting lets the third viewer start before checking that the oldest
    // viewer logged no quit.
    m_log.waitForStarts(3);
    EXPECT_FALSE(m_log.quitRecorded(started[0].pid));
}

// With both HH.exe paths in the prefix removed and PATH empty, there is no viewer to find. The
// checks between the setenv calls are EXPECTs, so PATH is restored even when one of them fails.
TEST_F(ShowHelpTest, NoViewerToStartStillSucceedsAndRemembersNone) {
    std::filesystem::remove(m_prefix.driveC() / "WINDOWS" / "system32" / "HH.exe");
    std::filesystem::remove(m_prefix.driveC() / "WINDOWS" / "hh.exe");
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    ::setenv("PATH", "", 1);
    auto help = newShowHelp();
    EXPECT_EQ(help->ShowHelp(bstr(u"one.chm").get()), S_OK);
    EXPECT_EQ(help->ShowHelp2(bstr(u"one.chm").get(), bstr(u"-x").get()), S_OK);
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_TRUE(m_log.starts().empty());
}

TEST_F(ShowHelpTest, InterfacesErrorInfoAndSafety) {
    auto help = newShowHelp();
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IShowHelp, &IID_ISupportErrorInfo,
                           &IID_IObjectSafety}) {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(help->QueryInterface(*iid, unknown.putVoid()), S_OK);
    }
    ComPtr<IUnknown> none;
    EXPECT_EQ(help->QueryInterface(IID_IStringCache, none.putVoid()), E_NOINTERFACE);
    ComPtr<ISupportErrorInfo> errorInfo;
    ASSERT_EQ(help.as(errorInfo), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IShowHelp), S_OK);
    // Error info is claimed for IShowHelp only; IDispatch gets S_FALSE.
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    ComPtr<IObjectSafety> safety;
    ASSERT_EQ(help.as(safety), S_OK);
    DWORD supported = 0;
    DWORD enabled = 0;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 3u);
}

} // namespace
