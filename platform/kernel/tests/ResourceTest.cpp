/*
 * Tests resource lookup in a module loaded with LoadLibraryA. Each test copies KERNEL_TEST_MODULE
 * to a Program Files path in a fresh prefix, loads it in SetUp and frees it in TearDown. Expected
 * bytes come from fixture files read whole in binary mode, and bytesOf turns a found HRSRC into
 * bytes through LoadResource, LockResource and SizeofResource. The tests cover lookup by number or
 * by case-insensitive name and type, the error for each kind of miss, handles used with the wrong
 * module, and how icon and bitmap files are stored.
 */
#include "platform/fs/PathMapper.h"
#include "platform/kernel/Kernel.h"
#include "tests/support/TempPrefix.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Returns the whole file byte for byte; a file that cannot be opened yields an empty string.
std::string fixture(const char* name) {
    std::ifstream in(fs::path(KERNEL_FIXTURES) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string bytesOf(HMODULE module, HRSRC resource) {
    // LoadResource's result goes straight into LockResource; a null lock yields an empty string
    // instead of a read.
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    return data == nullptr ? std::string() : std::string(data, SizeofResource(module, resource));
}

class ResourceTest : public testing::Test {
protected:
    void SetUp() override {
        const auto target = sarnet::PathMapper::toUnix("C:\\Program Files\\Test\\KernelTest.dll");
        fs::create_directories(target->parent_path());
        // copy_file with default options throws if the target exists, so this relies on each test
        // getting a fresh prefix.
        fs::copy_file(KERNEL_TEST_MODULE, *target);
        module = LoadLibraryA("C:\\Program Files\\Test\\KernelTest.dll");
        // A fatal failure here skips the test body.
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }

    sarnet::test::TempPrefix prefix;
    HMODULE module = nullptr;
};

} // namespace

TEST_F(ResourceTest, FindsResourcesByNumberOrNameOfEitherCase) {
    const std::string script = fixture("Module.rgs");
    const std::string library = fixture("Library.tlb");
    struct Case {
        LPCSTR name;
        LPCSTR type;
        const std::string* content;
    };
    // "#101" is the string form of id 101, type names ignore case, and "#10" names the same type
    // as RT_RCDATA, which is id 10.
    const Case cases[] = {
        {MAKEINTRESOURCEA(101), "REGISTRY", &script},
        {"#101", "registry", &script},
        {MAKEINTRESOURCEA(1), "TypeLib", &library},
        {"greeting", RT_RCDATA, &script},
        {"GREETING", "#10", &script},
    };
    for (const auto& c : cases) {
        // IS_INTRESOURCE tells numeric ids, which cannot be printed as strings, apart from names.
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? "number" : c.name);
        HRSRC resource = FindResourceA(module, c.name, c.type);
        ASSERT_NE(resource, nullptr) << GetLastError();
        EXPECT_EQ(bytesOf(module, resource), *c.content);
    }
    // The wide entry point finds the same script through yet another spelling of the type.
    HRSRC wide = FindResourceW(module, MAKEINTRESOURCEW(101), u"Registry");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(bytesOf(module, wide), script);
    // FindResourceExA takes the type before the name plus a language; with language 0 it must
    // return the same handle.
    EXPECT_EQ(FindResourceExA(module, "TYPELIB", MAKEINTRESOURCEA(1), 0),
              FindResourceA(module, MAKEINTRESOURCEA(1), "TYPELIB"));
    // FreeResource is expected to return FALSE for a loaded resource.
    EXPECT_FALSE(FreeResource(LoadResource(module, wide)));
}

TEST_F(ResourceTest, MissingResourcesSayWhatIsMissing) {
    struct Case {
        HMODULE module;
        LPCSTR name;
        LPCSTR type;
        DWORD error;
    };
    // The errors say which part is missing: an unknown name, an unknown type, a module holding no
    // resource data, or a value that is not a module handle.
    const HMODULE platform = GetModuleHandleA("kernel32.dll");
    const Case cases[] = {
        {module, MAKEINTRESOURCEA(102), "REGISTRY", ERROR_RESOURCE_NAME_NOT_FOUND},
        {module, "Other", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
        {module, MAKEINTRESOURCEA(101), "HTML", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {module, MAKEINTRESOURCEA(101), RT_STRING, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {platform, MAKEINTRESOURCEA(101), "REGISTRY", ERROR_RESOURCE_DATA_NOT_FOUND},
        {reinterpret_cast<HMODULE>(0x10), MAKEINTRESOURCEA(1), RT_RCDATA, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FindResourceA(c.module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A name with a non-ASCII letter and a null name both find nothing; only the return value is
    // checked.
    EXPECT_EQ(FindResourceW(module, u"N\u00e4me", u"REGISTRY"), nullptr);
    EXPECT_EQ(FindResourceA(module, nullptr, RT_RCDATA), nullptr);

    // A resource handle is only good with its own module.
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(101), "REGISTRY");
    ASSERT_NE(resource, nullptr);
    // A handle is refused when given no module, another module, or a pointer one byte off.
    EXPECT_EQ(LoadResource(nullptr, resource), nullptr);
    EXPECT_EQ(SizeofResource(platform, resource), 0u);
    EXPECT_EQ(LoadResource(module, reinterpret_cast<HRSRC>(reinterpret_cast<char*>(resource) + 1)),
              nullptr);
}

// A .ico file is a 6-byte header followed by one 16-byte entry per image. The group resource keeps
// the header and turns each entry into 14 bytes: the file entry's first 12 bytes, then a 2-byte id
// of a separate RT_ICON resource.
TEST_F(ResourceTest, IconFilesBecomeAGroupAndItsIcons) {
    const std::string file = fixture("TwoImages.ico");
    HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(5), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    const std::string directory = bytesOf(module, group);
    // Two images give 6 + 2 * 14 = 34 bytes.
    ASSERT_EQ(directory.size(), 6u + 2 * 14);
    EXPECT_EQ(directory.substr(0, 6), file.substr(0, 6));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const char* entry = directory.data() + 6 + i * 14;
        const char* fileEntry = file.data() + 6 + i * 16;
        EXPECT_EQ(std::memcmp(entry, fileEntry, 12), 0);
        WORD id = 0;
        std::memcpy(&id, entry + 12, 2);
        DWORD size = 0;
        DWORD offset = 0;
        // In the file entry, bytes 8 to 11 hold the image size and bytes 12 to 15 its file offset,
        // so each icon resource must equal that slice of the file.
        std::memcpy(&size, fileEntry + 8, 4);
        std::memcpy(&offset, fileEntry + 12, 4);
        HRSRC icon = FindResourceA(module, MAKEINTRESOURCEA(id), RT_ICON);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(bytesOf(module, icon), file.substr(offset, size));
    }
}

TEST_F(ResourceTest, BitmapsLoseTheirFileHeader) {
    const std::string file = fixture("Tiny.bmp");
    HRSRC bitmap = FindResourceA(module, MAKEINTRESOURCEA(7), RT_BITMAP);
    ASSERT_NE(bitmap, nullptr);
    // A .bmp file starts with a 14-byte file header; the resource holds everything after it.
    EXPECT_EQ(bytesOf(module, bitmap), file.substr(14));
}

TEST_F(ResourceTest, TheProgramHasResourcesToo) {
    // A null module and GetModuleHandleA(nullptr) must both reach the program's own resource 9.
    for (HMODULE program : {static_cast<HMODULE>(nullptr), GetModuleHandleA(nullptr)}) {
        HRSRC resource = FindResourceA(program, MAKEINTRESOURCEA(9), RT_RCDATA);
        ASSERT_NE(resource, nullptr) << GetLastError();
        EXPECT_EQ(bytesOf(program, resource), fixture("Library.tlb"));
    }
    // The test module's resources are not the program's.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(101), "REGISTRY"), nullptr);
}
