/*
 * Tests module loading inside a temporary prefix. install() copies the test module
 * KERNEL_TEST_MODULE to the Unix path behind a Windows path, and fileNameOf() reads a module's
 * Windows file name. The tests cover reference counts, name matching, exports, lookup by address,
 * search of the system folders, error codes, platform library names and how GetModuleFileNameA
 * truncates.
 */
#include "platform/fs/PathMapper.h"
#include "platform/kernel/Kernel.h"
#include "tests/support/TempPrefix.h"

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

class ModuleTest : public testing::Test {
protected:
    // Puts a copy of the test module into the prefix at `windowsPath`.
    fs::path install(const std::string& windowsPath) {
        // The mapped path is used without a check, so the path must lie inside the prefix.
        const auto target = sarnet::PathMapper::toUnix(windowsPath);
        fs::create_directories(target->parent_path());
        fs::copy_file(KERNEL_TEST_MODULE, *target, fs::copy_options::overwrite_existing);
        return *target;
    }

    std::string fileNameOf(HMODULE module) {
        char buffer[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameA(module, buffer, MAX_PATH);
        // A length of MAX_PATH or more means the name was truncated, and an empty string is
        // returned.
        return std::string(buffer, length < MAX_PATH ? length : 0);
    }

    // gtest makes a fresh fixture for each test, so each test gets its own prefix.
    sarnet::test::TempPrefix prefix;
};

// A function that lives in the test program, used to look up the program's own module by address.
int exportedFromTheProgram() {
    return 1;
}

} // namespace

TEST_F(ModuleTest, LoadsOncePerProcessAndUnloadsAtZero) {
    const fs::path file = install("C:\\Program Files\\Test\\KernelTest.dll");
    HMODULE first = LoadLibraryA("C:\\Program Files\\Test\\KernelTest.dll");
    ASSERT_NE(first, nullptr) << GetLastError();
    // A different case and forward slashes name the same file, so the same handle comes back with
    // a second reference.
    HMODULE second = LoadLibraryExA("c:/PROGRAM FILES/test/kerneltest.DLL", nullptr,
                                    LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetModuleHandleA("KernelTest.dll"), first);
    // The base name matches with or without its extension and in any case.
    EXPECT_EQ(GetModuleHandleA("KERNELTEST"), first);
    EXPECT_EQ(GetModuleHandleA("C:\\Program Files\\Test\\KernelTest.dll"), first);
    EXPECT_EQ(fileNameOf(first), "C:\\Program Files\\Test\\KernelTest.dll");

    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(first, "KernelTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // The module's own handle, found from inside it.
    auto own = reinterpret_cast<HMODULE (*)()>(GetProcAddress(first, "KernelTestOwnModule"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own(), first);

    // The platform calls it imports are not its exports.
    SetLastError(0);
    // The module imports GetModuleHandleExA, but GetProcAddress must report only the module's own
    // exports.
    EXPECT_EQ(GetProcAddress(first, "GetModuleHandleExA"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(first, "NoSuchExport"), nullptr);

    // Two loads need two frees before the module is gone.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleA("KernelTest.dll"), first); // one reference left
    EXPECT_TRUE(FreeLibrary(second));
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA("KernelTest.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // RTLD_NOLOAD opens only an already loaded library, so null proves the file was really
    // unloaded.
    EXPECT_EQ(dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(ModuleTest, AddressLookupFindsTheModuleAndCountsAReference) {
    install("C:\\Program Files\\Test\\KernelTest.dll");
    HMODULE module = LoadLibraryA("C:\\Program Files\\Test\\KernelTest.dll");
    ASSERT_NE(module, nullptr);
    const auto inside = reinterpret_cast<LPCSTR>(GetProcAddress(module, "KernelTestAnswer"));

    HMODULE found = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, inside, &found));
    EXPECT_EQ(found, module);
    // That call took a reference: the first FreeLibrary leaves the module loaded.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("KernelTest.dll"), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("KernelTest.dll"), nullptr);

    HMODULE program = nullptr;
    // With UNCHANGED_REFCOUNT no reference is taken, and an address in the program maps to the
    // program's module.
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCSTR>(&exportedFromTheProgram), &program));
    EXPECT_EQ(program, GetModuleHandleA(nullptr));

    // Starts non-null to prove a failed lookup writes null.
    HMODULE none = reinterpret_cast<HMODULE>(1);
    SetLastError(0);
    int onTheStack = 0;
    EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                    reinterpret_cast<LPCSTR>(&onTheStack), &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // A null output pointer fails the call.
    EXPECT_FALSE(GetModuleHandleExA(0, nullptr, nullptr));
}

TEST_F(ModuleTest, BareNamesAreFoundInTheSystemAndWindowsFolders) {
    struct Case {
        const char* installedAs;
        const char* loadedAs;
    };
    // Bare names, with or without ".dll" and in any case, are found in system32 or the WINDOWS
    // folder.
    const Case cases[] = {
        {"C:\\WINDOWS\\system32\\Bare.dll", "bare"},
        {"C:\\WINDOWS\\Other.dll", "OTHER.DLL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loadedAs);
        install(c.installedAs);
        HMODULE module = LoadLibraryA(c.loadedAs);
        ASSERT_NE(module, nullptr) << GetLastError();
        EXPECT_EQ(fileNameOf(module), c.installedAs);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST_F(ModuleTest, FailuresGiveThePlatformsErrors) {
    // A text file and a directory, each named like a module, for the error cases.
    const auto text = *sarnet::PathMapper::toUnix("C:\\NotAModule.dll");
    std::ofstream(text) << "not a shared object";
    fs::create_directories(*sarnet::PathMapper::toUnix("C:\\Folder.dll"));
    struct Case {
        const char* name;
        DWORD error;
    };
    // A missing file, an empty name, an unknown drive or a directory give ERROR_MOD_NOT_FOUND; an
    // existing file that is no shared object gives ERROR_BAD_FORMAT, even when named without
    // extension and in another case.
    const Case cases[] = {
        {"C:\\Missing\\Nothing.dll", ERROR_MOD_NOT_FOUND},
        {"Nothing", ERROR_MOD_NOT_FOUND},
        {"", ERROR_MOD_NOT_FOUND},
        {"Q:\\Nothing.dll", ERROR_MOD_NOT_FOUND},
        {"C:\\Folder.dll", ERROR_MOD_NOT_FOUND},
        {"C:\\NotAModule.dll", ERROR_BAD_FORMAT},
        {"c:\\notamodule", ERROR_BAD_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x10)));
    EXPECT_EQ(GetModuleHandleA("Nothing.dll"), nullptr);
}

TEST_F(ModuleTest, PlatformLibraryNamesMeanThePlatform) {
    // Every platform library name, bare or with a system32 path, gives the same handle.
    HMODULE user = LoadLibraryA("USER32.DLL");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(LoadLibraryA("kernel32"), user);
    EXPECT_EQ(LoadLibraryA("C:\\WINDOWS\\system32\\ole32.dll"), user);
    for (const char* name : {"Ole32.dll", "OleAut32.dll", "Advapi32.dll", "WinINet.dll",
                             "Shlwapi.dll", "Comctl32.dll", "Setupapi.dll", "Crypt32.dll"}) {
        EXPECT_EQ(GetModuleHandleA(name), user) << name;
    }
    // Names looked up in that handle resolve to the platform's own functions.
    EXPECT_EQ(GetProcAddress(user, "GetLastError"), reinterpret_cast<FARPROC>(&GetLastError));
    EXPECT_NE(user, GetModuleHandleA(nullptr));
    EXPECT_TRUE(FreeLibrary(user));
    // FreeLibrary succeeds, yet the platform handle still resolves afterwards.
    EXPECT_EQ(GetModuleHandleA("user32"), user); // never unloaded
}

TEST_F(ModuleTest, FileNamesAreWindowsPathsAndTruncateAsThePlatformDoes) {
    // Outside the prefix a module's path is on drive Z:.
    HMODULE outside = LoadLibraryA(("Z:" + std::string(KERNEL_TEST_MODULE)).c_str());
    ASSERT_NE(outside, nullptr) << GetLastError();
    std::string expected = "Z:" + std::string(KERNEL_TEST_MODULE);
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(fileNameOf(outside), expected);

    const std::string program = fileNameOf(nullptr);
    EXPECT_EQ(program.substr(0, 3), "Z:\\");
    // The program's name is its file name on drive Z:, with no extension added.
    EXPECT_EQ(program.substr(program.rfind('\\') + 1), "platform_kernel_tests");

    const auto length = static_cast<DWORD>(expected.size());
    struct Case {
        DWORD size;
        DWORD result;
        DWORD error;
        std::string text;
    };
    // A buffer longer than the name gets it all with no error; a buffer of size n gets n-1
    // characters plus a zero byte, returns n and sets ERROR_INSUFFICIENT_BUFFER, so size 4 gives
    // "Z:\" and size 1 only the zero byte.
    const Case cases[] = {
        {length + 1, length, 0, expected},
        {length, length, ERROR_INSUFFICIENT_BUFFER, expected.substr(0, length - 1)},
        {4, 4, ERROR_INSUFFICIENT_BUFFER, expected.substr(0, 3)},
        {1, 1, ERROR_INSUFFICIENT_BUFFER, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Eight guard bytes past the stated size catch any write beyond it.
        std::string buffer(c.size + 8, '#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameA(outside, buffer.data(), c.size), c.result);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(std::string(buffer.c_str()), c.text);
        EXPECT_EQ(buffer[c.size], '#'); // nothing written past the buffer
    }
    SetLastError(0);
    // An unknown module gives 0 and ERROR_MOD_NOT_FOUND, with no buffer touched.
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x10), nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(outside));
}
