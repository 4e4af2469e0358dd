// The process-wide string table behind StringCache, and loading XML files as text.
#include "utility/CStringCache.h"

#include "TestModule.h"
#include "platform/com/Com.h"
#include "platform/fs/Prefix.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using sarnet::com::BString;
using sarnet::com::ComPtr;

// A new object as its class factory makes it.
ComPtr<IStringCache> newCache() {
    // A failed creation is recorded by EXPECT_EQ; the pointer is returned either way.
    ComPtr<IStringCache> cache;
    EXPECT_EQ(CStringCache::createInstance(&morvane::test::testModule(), nullptr, IID_IStringCache,
                                           cache.putVoid()),
              S_OK);
    return cache;
}

BString bstr(const char16_t* text) {
    return text ? BString(std::u16string_view(text)) : BString();
}

// What Get wrote, or nothing when it left the out parameter alone.
std::optional<std::u16string> get(IStringCache* cache, const char16_t* name) {
    // The out parameter starts as a known BSTR. Comparing pointers afterwards separates "Get wrote
    // nothing" from "Get wrote an empty string", even if the written text were "untouched".
    BSTR untouched = SysAllocString(u"untouched");
    BSTR out = untouched;
    EXPECT_EQ(cache->Get(bstr(name).get(), &out), S_OK);
    if (out == untouched) {
        SysFreeString(untouched);
        return std::nullopt;
    }
    SysFreeString(untouched);
    return BString::adopt(out).str();
}

// One step of a case: Set name value, or Get name expecting a value or no write (nullopt).
struct Step {
    enum { Set, Get } op;
    const char16_t* name;
    // For Set, nullopt sends a null BSTR as the value; for Get, nullopt expects the out parameter
    // to be left alone.
    std::optional<std::u16string> value;
};

struct CacheCase {
    const char* title;
    std::vector<Step> steps;
    // This is how many entries the case adds to the process-wide table, taken as the change in
    // CStringCache::slotCount(). The table outlives every object and test, so each case uses its
    // own names (a1, a2, ...) and counts only differences.
    size_t newSlots;
};

void PrintTo(const CacheCase& c, std::ostream* os) {
    *os << c.title;
}

class StringCacheCases : public testing::TestWithParam<CacheCase> {};

TEST_P(StringCacheCases, StepsGiveTheirValuesAndSlots) {
    auto cache = newCache();
    // Counting from the current total lets the cases run in any order on the shared table.
    const size_t before = CStringCache::slotCount();
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& step = GetParam().steps[i];
        if (step.op == Step::Set) {
            const BString value = step.value ? BString(*step.value) : BString();
            EXPECT_EQ(cache->Set(bstr(step.name).get(), value.get()), S_OK);
        } else {
            EXPECT_EQ(get(cache.get(), step.name), step.value) << "step " << i;
        }
    }
    EXPECT_EQ(CStringCache::slotCount() - before, GetParam().newSlots);
}

const CacheCase kCacheCases[] = {
    {"TakenOnce", {{Step::Set, u"a1", u"1"}, {Step::Get, u"a1", u"1"}, {Step::Get, u"a1", {}}}, 1},
    {"ValueReplacedNotQueued",
     {{Step::Set, u"a2", u"1"},
      {Step::Set, u"a2", u"2"},
      {Step::Get, u"a2", u"2"},
      {Step::Get, u"a2", {}}},
     1},
    {"EmptiedSlotNotReused",
     {{Step::Set, u"a3", u"1"},
      {Step::Get, u"a3", u"1"},
      {Step::Set, u"a3", u"3"},
      {Step::Get, u"a3", u"3"}},
     2},
    {"CaseMatters",
     {{Step::Set, u"Name4", u"upper"},
      {Step::Set, u"name4", u"lower"},
      {Step::Get, u"NAME4", {}},
      {Step::Get, u"name4", u"lower"},
      {Step::Get, u"Name4", u"upper"}},
     2},
    {"EmptyNameMatchesAnEmptiedSlot",
     {{Step::Set, u"a5", u"1"},
      {Step::Get, u"a5", u"1"},
      {Step::Get, u"", u""},
      {Step::Set, u"", u"x"},
      {Step::Get, u"", u"x"}},
     1},
    {"NullValueStoresEmpty", {{Step::Set, u"a6", {}}, {Step::Get, u"a6", u""}}, 1},
    {"NullNameIsEmptyName",
     {{Step::Set, u"a7", u"1"},
      {Step::Get, u"a7", u"1"},
      {Step::Set, nullptr, u"y"},
      {Step::Get, u"", u"y"}},
     1},
    {"UnknownNameWritesNothing", {{Step::Get, u"never stored 8", {}}}, 0},
    {"AnsiCodePageRoundTrip",
     {{Step::Set, u"\u00e9t\u00e9 9", u"caf\u00e9 \u20ac"},
      {Step::Get, u"\u00e9t\u00e9 9", u"caf\u00e9 \u20ac"}},
     1},
    {"CharactersOutsideTheCodePageBecomeQuestionMarks",
     {{Step::Set, u"a10", u"\u03a9\u4e2d"}, {Step::Get, u"a10", u"??"}},
     1},
};

// Titles become test names, so they must stay unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StringCacheCases, testing::ValuesIn(kCacheCases),
                         [](const auto& info) { return std::string(info.param.title); });

// The table is shared between objects: the second object's Get takes the first one's value,
// leaving nothing for the first.
TEST(StringCacheTest, TwoObjectsShareEntries) {
    auto first = newCache();
    auto second = newCache();
    ASSERT_EQ(first->Set(bstr(u"shared").get(), bstr(u"from first").get()), S_OK);
    EXPECT_EQ(get(second.get(), u"shared"), u"from first");
    EXPECT_EQ(get(first.get(), u"shared"), std::nullopt);
}

TEST(StringCacheTest, EightThreadsLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    const size_t before = CStringCache::slotCount();
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            auto cache = newCache();
            for (int i = 0; i < kRounds; ++i) {
                // Names are unique per thread and round. Thread 2, round 37 gives "tc-7D" (letter
                // c, then 37 % 10 = 7 and 'A' + 37 / 10 = 'D'), with the value "tc-7D=c".
                const std::u16string name =
                    u"t" + std::u16string(1, u'a' + t) + u"-" +
                    std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                    std::u16string(1, static_cast<char16_t>(u'A' + i / 10));
                const std::u16string value = name + u"=" + std::u16string(1, u'a' + t);
                cache->Set(BString(name).get(), BString(value).get());
                // Shared names: every thread overwrites them; they stay one slot each.
                cache->Set(BString(u"common").get(), BString(value).get());
                // Only this thread sets this name, so any other result means a Set or Get was lost
                // or crossed between threads.
                if (get(cache.get(), name.c_str()) != value)
                    ++wrong[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    // Each thread's names took one new slot each; "common" took at most one.
    const size_t added = CStringCache::slotCount() - before;
    EXPECT_GE(added, static_cast<size_t>(kThreads * kRounds));
    EXPECT_LE(added, static_cast<size_t>(kThreads * kRounds + 1));
}

// Creating the object raises the test module's count by one, and releasing both references, safety
// first, brings it back.
TEST(StringCacheTest, AnswersItsInterfacesOnlyAndHoldsTheModule) {
    const LONG before = morvane::test::testModule().count();
    auto cache = newCache();
    EXPECT_EQ(morvane::test::testModule().count(), before + 1);
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IStringCache, &IID_IObjectSafety}) {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(cache->QueryInterface(*iid, unknown.putVoid()), S_OK);
    }
    for (const IID* iid : {&IID_ISupportErrorInfo, &IID_IShowHelp, &IID_IProvideClassInfo}) {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(cache->QueryInterface(*iid, unknown.putVoid()), E_NOINTERFACE);
        // A refused interface must also leave the out pointer null.
        EXPECT_EQ(unknown.get(), nullptr);
    }
    ComPtr<IObjectSafety> safety;
    ASSERT_EQ(cache.as(safety), S_OK);
    DWORD supported = 0;
    DWORD enabled = 0;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IPersist, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 3u);
    // Setting all bits succeeds, but the enabled mask read back stays 3.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IStringCache, 0xFF, 0xFF), S_OK);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IStringCache, &supported, &enabled), S_OK);
    EXPECT_EQ(enabled, 3u);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IStringCache, nullptr, &enabled), E_POINTER);
    safety.reset();
    cache.reset();
    EXPECT_EQ(morvane::test::testModule().count(), before);
}

// m_cache is made by the fixture's constructor, so before SetUp calls CoInitialize, and it is
// released by the destructor, after TearDown. m_prefix, declared first, is made before it and
// outlives it.
class XmlFromFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        sarnet::Prefix::root(); // the prefix's folders, made on first use
    }
    void TearDown() override { CoUninitialize(); }
    void write(const char* name, const std::string& content) {
        // A path such as C:\lang.xml leads to the prefix's C: folder; binary mode writes the 0xE9
        // byte and the newlines exactly as given.
        std::ofstream(m_prefix.driveC() / name, std::ios::binary) << content;
    }
    HRESULT load(const char16_t* file, BSTR* out) {
        return m_cache->hlpGetXMLStrFromFile(bstr(file).get(), out);
    }

    sarnet::test::TempPrefix m_prefix;
    ComPtr<IStringCache> m_cache = newCache();
};

TEST_F(XmlFromFileTest, WellFormedFileGivesItsXml) {
    write("lang.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<texts>\n"
                      "  <text id=\"1\">Caf\xe9</text>\n</texts>\n");
    BSTR out = nullptr;
    ASSERT_EQ(load(u"C:\\lang.xml", &out), S_OK);
    // The text comes back changed: the encoding declaration is dropped, whitespace between
    // elements is removed, lines end in CRLF, and the windows-1252 byte 0xE9 is decoded to U+00E9.
    EXPECT_EQ(BString::adopt(out).str(),
              u"<?xml version=\"1.0\"?>\r\n<texts><text id=\"1\">Caf\u00e9</text></texts>\r\n");
}

// A malformed file, a missing file, a folder, an empty name and a null name each give E_FAIL; the
// pointer comparison checks that out was never written.
TEST_F(XmlFromFileTest, MalformedMissingOrNullFileFailsAndWritesNothing) {
    write("bad.xml", "<texts><text></texts>");
    for (const char16_t* file :
         std::vector<const char16_t*>{u"C:\\bad.xml", u"C:\\missing.xml", u"C:\\", u"", nullptr}) {
        BSTR untouched = SysAllocString(u"untouched");
        BSTR out = untouched;
        EXPECT_EQ(load(file, &out), E_FAIL);
        EXPECT_EQ(out, untouched);
        SysFreeString(untouched);
    }
}

} // namespace
