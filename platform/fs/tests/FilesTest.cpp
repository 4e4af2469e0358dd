/*
 * Exercises the file calls end to end in a fresh prefix: opening with each disposition, the errors
 * opening reports, share modes and their hold on deleting and renaming, reading and seeking,
 * access checks, and the delete, move, copy, folder and attribute calls. Files are made and
 * inspected through the fixture's Linux-side helpers, so each call is judged by what it leaves on
 * disk and by the last error it sets. FileHandle closes handles at scope end, which several tests
 * need so that share locks are released between cases.
 */
#include "platform/fs/Files.h"

#include "platform/fs/tests/FileFixture.h"
#include "platform/kernel/LastError.h"

#include <memory>

namespace {

// Closes a file handle at the end of a scope.
struct HandleCloser {
    // Only ever called with a real handle, because unique_ptr skips the deleter for nullptr.
    void operator()(void* handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

FileHandle open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    HANDLE h = CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
    // Failure maps to nullptr so INVALID_HANDLE_VALUE never reaches CloseHandle; callers read
    // GetLastError themselves.
    return FileHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

class FilesTest : public sarnet::test::FileFixture {};

TEST_F(FilesTest, CreationDispositions) {
    const struct {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        const char* contentAfter; // nullptr: no file
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    // The rows expect CREATE_ALWAYS on an existing file to empty it and report
    // ERROR_ALREADY_EXISTS, OPEN_ALWAYS to keep "old" with the same error, and TRUNCATE_EXISTING
    // to empty it with ERROR_SUCCESS.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "disposition " << c.disposition << " exists " << c.exists);
        // Each row starts with no file, then writes one holding "old" when the row says it exists.
        std::filesystem::remove(unix("C:\\file.txt"));
        if (c.exists) {
            write("C:\\file.txt", "old");
        }
        // A sentinel error shows that the call sets the last error: success rows expect
        // ERROR_SUCCESS or ERROR_ALREADY_EXISTS, never 12345.
        SetLastError(12345);
        // Opened by a name cased differently from the one written, so the lookup has to ignore
        // case.
        auto h = open("c:\\FILE.txt", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != nullptr, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        // Closed before the content check so the file is compared as it stands after close.
        h.reset();
        EXPECT_EQ(exists("C:\\file.txt"), c.contentAfter != nullptr);
        if (c.contentAfter != nullptr) {
            EXPECT_EQ(read("C:\\file.txt"), c.contentAfter);
        }
    }
}

TEST_F(FilesTest, OpeningErrors) {
    write("C:\\readonly.txt", "r");
    // Owner-read-only permission makes the file unwritable on the Linux side.
    std::filesystem::permissions(unix("C:\\readonly.txt"), std::filesystem::perms::owner_read);
    const struct {
        const char* path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {"C:\\missing\\file.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"C:\\missing\\file.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"C:\\missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"Q:\\file.txt", GENERIC_READ, OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"", GENERIC_READ, OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
        {nullptr, GENERIC_READ, OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"C:\\what?.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
        {"C:\\a|b.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
        {"C:\\stream.txt:name", GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
        {"C:\\WINDOWS", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"C:\\readonly.txt", GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"C:\\readonly.txt", GENERIC_READ, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        {"C:\\readonly.txt", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {"C:\\new.txt", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        {"C:\\new.txt", GENERIC_READ, 6, ERROR_INVALID_PARAMETER},
    };
    // The rows expect a missing folder to give ERROR_PATH_NOT_FOUND but a missing file only
    // ERROR_FILE_NOT_FOUND; an unknown drive, an empty and a null path to give
    // ERROR_PATH_NOT_FOUND; TRUNCATE_EXISTING without write access, and dispositions 0 and 6
    // outside CREATE_NEW to TRUNCATE_EXISTING, to give ERROR_INVALID_PARAMETER.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        SetLastError(0);
        EXPECT_EQ(CreateFileA(c.path, c.access, 0, nullptr, c.disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // None of the failed opens created C:\new.txt on the way.
    EXPECT_FALSE(exists("C:\\new.txt"));
    // The read-only file still opens for reading, so the denials above came from the write access
    // asked for.
    auto readOnly = open("C:\\readonly.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(readOnly, nullptr);
}

TEST_F(FilesTest, ShareModesBetweenHandles) {
    constexpr DWORD R = GENERIC_READ;
    constexpr DWORD W = GENERIC_WRITE;
    constexpr DWORD SR = FILE_SHARE_READ;
    constexpr DWORD SW = FILE_SHARE_WRITE;
    const struct {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    } cases[] = {
        {R, SR, R, SR, true},      {R, SR, W, SR | SW, false},   {R, SR | SW, W, SR | SW, true},
        {W, SR, R, SR, false},     {W, SR, R, SR | SW, true},    {W, SR | SW, W, SR | SW, true},
        {R, 0, R, SR | SW, false}, {R | W, 0, 0, SR | SW, true}, {0, 0, R | W, 0, true},
    };
    write("C:\\shared.txt", "data");
    // A second handle opens only if the first handle's share mode covers its access and its own
    // share mode covers the first handle's access. The rows with access 0 show that a handle
    // without access neither blocks nor is blocked by a share mode of 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare
                                        << " then " << c.secondAccess << "/" << c.secondShare);
        // Both handles are locals of the loop body, so they close before the next row.
        auto first = open("C:\\shared.txt", c.firstAccess, c.firstShare, OPEN_EXISTING);
        ASSERT_NE(first, nullptr);
        SetLastError(0);
        // The upper-case name has to reach the same file for the share checks to apply at all.
        auto second = open("C:\\SHARED.TXT", c.secondAccess, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(second != nullptr, c.secondOpens);
        if (!c.secondOpens) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
    }
    // Once the other handles are closed, anything opens again.
    EXPECT_NE(open("C:\\shared.txt", R | W, 0, OPEN_EXISTING), nullptr);
}

TEST_F(FilesTest, OpenFilesResistDeletionAndRenamingUnlessShared) {
    write("C:\\locked.txt", "x");
    write("C:\\loose.txt", "y");
    auto locked = open("C:\\locked.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    auto loose =
        open("C:\\loose.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    // locked was opened without FILE_SHARE_DELETE, so deleting and renaming it by path fail while
    // that handle is open.
    EXPECT_FALSE(DeleteFileA("C:\\locked.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA("C:\\locked.txt", "C:\\moved.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(exists("C:\\locked.txt"));
    // loose shares delete access, so it can be deleted while its handle is still open.
    EXPECT_TRUE(DeleteFileA("C:\\loose.txt"));
    locked.reset();
    // Closing the only handle lifts the lock.
    EXPECT_TRUE(DeleteFileA("C:\\locked.txt"));
}

TEST_F(FilesTest, ReadsWritesAndMovesThePointer) {
    auto h = open("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, nullptr);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h.get(), "hello world", 11, &done, nullptr));
    EXPECT_EQ(done, 11u);
    EXPECT_EQ(GetFileSize(h.get(), nullptr), 11u);

    // The write left the pointer at 11; moving to 0 lets the file be read back.
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_BEGIN), 0u);
    char buffer[32] = {};
    ASSERT_TRUE(ReadFile(h.get(), buffer, 5, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "hello");
    // Reading 5 bytes left the pointer at 5, and one more gives 6, the start of "world".
    EXPECT_EQ(SetFilePointer(h.get(), 1, nullptr, FILE_CURRENT), 6u);
    ASSERT_TRUE(ReadFile(h.get(), buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "world");
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(h.get(), buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, 0u);

    // 11 - 5 = 6, so SetEndOfFile cuts the file to the six bytes "hello ".
    EXPECT_EQ(SetFilePointer(h.get(), -5, nullptr, FILE_END), 6u);
    ASSERT_TRUE(SetEndOfFile(h.get()));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h.get(), &size));
    EXPECT_EQ(size.QuadPart, 6);
    EXPECT_TRUE(FlushFileBuffers(h.get()));

    SetLastError(0);
    // 6 - 7 would be -1, so the move is refused, the error is ERROR_NEGATIVE_SEEK and the pointer
    // stays at 6.
    EXPECT_EQ(SetFilePointer(h.get(), -7, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 6u);

    // A position past 4 GiB travels in the high part.
    LONG high = 1;
    // With high 1 the target is 0x100000010; the low 32 bits come back as the result and the high
    // part stays 1. The failed seek above set ERROR_NEGATIVE_SEEK, so this expects a successful
    // move to clear the last error.
    EXPECT_EQ(SetFilePointer(h.get(), 0x10, &high, FILE_BEGIN), 0x10u);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    h.reset();
    // Seeking past the end without writing did not grow the file.
    EXPECT_EQ(read("C:\\data.bin"), "hello ");
}

TEST_F(FilesTest, HandlesOnlyDoWhatTheirAccessAllows) {
    write("C:\\data.txt", "abc");
    auto reader =
        open("C:\\data.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    auto writer =
        open("C:\\data.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    char buffer[4];
    // The 99 shows that a failed call resets the count to 0.
    DWORD done = 99;
    EXPECT_FALSE(WriteFile(reader.get(), "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(SetEndOfFile(reader.get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ReadFile(writer.get(), buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // With no count pointer and no OVERLAPPED, ReadFile refuses with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(ReadFile(reader.get(), buffer, 1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7777770));
    // Each value has to fail both calls with ERROR_INVALID_HANDLE; GetFileSize signals the failure
    // by returning INVALID_FILE_SIZE.
    for (HANDLE bad : {bogus, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
        EXPECT_FALSE(ReadFile(bad, buffer, 1, &done, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // None of the rejected calls changed the file.
    EXPECT_EQ(read("C:\\data.txt"), "abc");
}

TEST_F(FilesTest, DeleteOnCloseRemovesTheFile) {
    auto h = open("C:\\scratch.tmp", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, nullptr);
    // The file is there while the only handle is open, and gone once that handle closes.
    EXPECT_TRUE(exists("C:\\scratch.tmp"));
    h.reset();
    EXPECT_FALSE(exists("C:\\scratch.tmp"));
}

TEST_F(FilesTest, DeletesFiles) {
    write("C:\\gone.txt", "x");
    write("C:\\kept.txt", "x");
    SetFileAttributesA("C:\\kept.txt", FILE_ATTRIBUTE_READONLY);
    const struct {
        const char* path;
        bool deleted;
        DWORD error;
    } cases[] = {
        {"C:\\GONE.TXT", true, 0},
        {"C:\\gone.txt", false, ERROR_FILE_NOT_FOUND},
        {"C:\\nowhere\\gone.txt", false, ERROR_PATH_NOT_FOUND},
        {"C:\\WINDOWS", false, ERROR_ACCESS_DENIED},
        {"C:\\kept.txt", false, ERROR_ACCESS_DENIED},
        {"C:\\bad*.txt", false, ERROR_INVALID_NAME},
    };
    // The rows run in order: the first deletes the file by its upper-case name, so the second
    // finds it missing. A folder, a read-only file and a wildcard name are refused with their own
    // errors, and success is expected to leave the last error at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SetLastError(0);
        EXPECT_EQ(DeleteFileA(c.path), c.deleted ? TRUE : FALSE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_TRUE(exists("C:\\kept.txt"));
}

TEST_F(FilesTest, MovesFilesAndFolders) {
    write("C:\\a.txt", "A");
    write("C:\\b.txt", "B");
    makeFolder("C:\\Folder\\Inner");
    const struct {
        const char* from;
        const char* to;
        DWORD flags;
        bool moved;
        DWORD error;
    } cases[] = {
        {"C:\\a.txt", "C:\\b.txt", 0, false, ERROR_ALREADY_EXISTS},
        {"C:\\missing.txt", "C:\\c.txt", 0, false, ERROR_FILE_NOT_FOUND},
        {"C:\\a.txt", "C:\\nowhere\\a.txt", 0, false, ERROR_PATH_NOT_FOUND},
        {"C:\\a.txt", "C:\\Folder", MOVEFILE_REPLACE_EXISTING, false, ERROR_ACCESS_DENIED},
        {"C:\\a.txt", "C:\\b.txt", MOVEFILE_REPLACE_EXISTING, true, 0},
        {"C:\\B.TXT", "C:\\Folder\\Inner\\b.txt", 0, true, 0},
        {"C:\\Folder", "C:\\Renamed", 0, true, 0},
    };
    // The rows run in order: without MOVEFILE_REPLACE_EXISTING the existing b.txt stops the move,
    // with it a.txt replaces b.txt so b.txt holds "A", a folder cannot be replaced by a file,
    // B.TXT found by its other case moves into Inner, and Folder is renamed with everything in it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        SetLastError(0);
        EXPECT_EQ(MoveFileExA(c.from, c.to, c.flags), c.moved ? TRUE : FALSE);
        if (!c.moved) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    // So the "A" from a.txt ends up under the renamed folder.
    EXPECT_EQ(read("C:\\Renamed\\Inner\\b.txt"), "A");
    EXPECT_FALSE(exists("C:\\a.txt"));
    EXPECT_TRUE(MoveFileA("C:\\Renamed\\Inner\\b.txt", "C:\\back.txt"));
    EXPECT_EQ(read("C:\\back.txt"), "A");
}

TEST_F(FilesTest, CopiesFiles) {
    write("C:\\source.txt", "payload");
    write("C:\\existing.txt", "old");
    const struct {
        const char* to;
        BOOL failIfExists;
        bool copied;
        DWORD error;
    } cases[] = {
        {"C:\\existing.txt", TRUE, false, ERROR_FILE_EXISTS},
        {"C:\\existing.txt", FALSE, true, 0},
        {"C:\\fresh.txt", TRUE, true, 0},
        {"C:\\WINDOWS", FALSE, false, ERROR_ACCESS_DENIED},
        {"C:\\nowhere\\x.txt", FALSE, false, ERROR_PATH_NOT_FOUND},
        {"C:\\source.txt", FALSE, false, ERROR_SHARING_VIOLATION},
    };
    // The rows run in order: TRUE for failIfExists keeps existing.txt, then FALSE overwrites it; a
    // folder and a missing folder are refused as targets, and copying the source onto itself is
    // expected to give ERROR_SHARING_VIOLATION.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        SetLastError(0);
        EXPECT_EQ(CopyFileA("C:\\source.txt", c.to, c.failIfExists), c.copied ? TRUE : FALSE);
        if (!c.copied) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    EXPECT_EQ(read("C:\\existing.txt"), "payload");
    EXPECT_EQ(read("C:\\fresh.txt"), "payload");
    EXPECT_EQ(read("C:\\source.txt"), "payload");
    EXPECT_FALSE(CopyFileA("C:\\absent.txt", "C:\\y.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // The copy is expected to carry the read-only attribute, and then that read-only copy refuses
    // to be overwritten.
    SetFileAttributesA("C:\\source.txt", FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(CopyFileA("C:\\source.txt", "C:\\copy.txt", TRUE));
    EXPECT_EQ(GetFileAttributesA("C:\\copy.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(CopyFileA("C:\\fresh.txt", "C:\\copy.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FilesTest, CreatesAndRemovesFolders) {
    write("C:\\plain.txt", "x");
    EXPECT_TRUE(CreateDirectoryA("C:\\New", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(unix("C:\\New")));
    // Lambdas without captures convert to plain function pointers, so they fit beside
    // RemoveDirectoryA in one table. "C:\new" already exists because "C:\New" was made above.
    const struct {
        const char* what;
        BOOL (*call)(const char*);
        const char* path;
        DWORD error;
    } failures[] = {
        {"create existing", [](const char* p) { return CreateDirectoryA(p, nullptr); }, "C:\\new",
         ERROR_ALREADY_EXISTS},
        {"create in missing", [](const char* p) { return CreateDirectoryA(p, nullptr); },
         "C:\\a\\b", ERROR_PATH_NOT_FOUND},
        {"create bad name", [](const char* p) { return CreateDirectoryA(p, nullptr); }, "C:\\a<b",
         ERROR_INVALID_NAME},
        {"remove missing", RemoveDirectoryA, "C:\\absent", ERROR_FILE_NOT_FOUND},
        {"remove file", RemoveDirectoryA, "C:\\plain.txt", ERROR_DIRECTORY},
        {"remove non-empty", RemoveDirectoryA, "C:\\WINDOWS", ERROR_DIR_NOT_EMPTY},
        {"remove drive root", RemoveDirectoryA, "C:\\", ERROR_ACCESS_DENIED},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        SetLastError(0);
        EXPECT_FALSE(f.call(f.path));
        EXPECT_EQ(GetLastError(), f.error);
    }
    // Removed by its other-case name.
    EXPECT_TRUE(RemoveDirectoryA("C:\\NEW"));
    EXPECT_FALSE(exists("C:\\New"));
}

TEST_F(FilesTest, LinksAreRemovedAsThemselvesNeverThroughTheirTarget) {
    makeFolder("C:\\Outside");
    write("C:\\Outside\\keep.txt", "keep");
    const struct {
        const char* link;
        const char* target; // Windows path of what the link leads to
        BOOL (*call)(const char*);
        bool removed;
        DWORD error;
        DWORD attributes;
    } cases[] = {
        {"C:\\dirlink", "C:\\Outside", RemoveDirectoryA, true, 0,
         FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
        {"C:\\dirlink", "C:\\Outside", DeleteFileA, false, ERROR_ACCESS_DENIED,
         FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
        {"C:\\filelink", "C:\\Outside\\keep.txt", DeleteFileA, true, 0,
         FILE_ATTRIBUTE_REPARSE_POINT},
        {"C:\\filelink", "C:\\Outside\\keep.txt", RemoveDirectoryA, false, ERROR_DIRECTORY,
         FILE_ATTRIBUTE_REPARSE_POINT},
        {"C:\\dangling", "C:\\Outside\\gone", DeleteFileA, true, 0, FILE_ATTRIBUTE_REPARSE_POINT},
    };
    // The target is read-only and held open without delete sharing: neither stops a link going.
    SetFileAttributesA("C:\\Outside\\keep.txt", FILE_ATTRIBUTE_READONLY);
    const auto held = open("C:\\Outside\\keep.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(held, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // Each row makes its link fresh, as the previous row's link was removed.
        std::filesystem::create_symlink(unix(c.target), unix(c.link));
        // A link reports as a reparse point, with the directory bit only when it leads to a
        // folder; the dangling link gets no directory bit.
        EXPECT_EQ(GetFileAttributesA(c.link), c.attributes);
        SetLastError(0);
        // RemoveDirectoryA takes a folder link, DeleteFileA a file or dangling link; each refuses
        // the other kind.
        EXPECT_EQ(c.call(c.link), c.removed ? TRUE : FALSE);
        EXPECT_EQ(GetLastError(), c.error);
        std::error_code ec;
        EXPECT_EQ(std::filesystem::is_symlink(unix(c.link), ec), !c.removed);
        // The target keeps its content after every row, so no call reached through the link.
        EXPECT_EQ(read("C:\\Outside\\keep.txt"), "keep");
        // Clears any link still left so the next row can reuse the name; the error_code form
        // doesn't throw when it is already gone.
        std::filesystem::remove(unix(c.link), ec);
    }
}

TEST_F(FilesTest, ReportsAndChangesAttributes) {
    write("C:\\file.txt", "x");
    // A plain file reports only FILE_ATTRIBUTE_NORMAL, and WINDOWS, asked for in lower case, only
    // the directory bit.
    EXPECT_EQ(GetFileAttributesA("C:\\file.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("C:\\windows"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA("C:\\absent.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA("C:\\absent\\x.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    ASSERT_TRUE(SetFileAttributesA("C:\\file.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA("C:\\file.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // The read-only attribute makes a write open fail until it is cleared below.
    EXPECT_EQ(open("C:\\file.txt", GENERIC_WRITE, 0, OPEN_EXISTING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesA("C:\\file.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("C:\\file.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    // The returned handle is a temporary and closes at the end of the statement.
    EXPECT_NE(open("C:\\file.txt", GENERIC_WRITE, 0, OPEN_EXISTING), nullptr);
    EXPECT_FALSE(SetFileAttributesA("C:\\absent.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
