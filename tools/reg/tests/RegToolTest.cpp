/*
 * Runs the built reg program as a child process and checks its exact standard output, error text
 * and exit code for add, query and delete. The fixture owns a TempPrefix, made anew for every
 * test. The tool and the static helpers work on the same registry, so each check can compare what
 * the tool printed with what the registry calls read back directly. A second part drives the
 * program on a pseudo-terminal with forkpty to answer its Yes/No prompts. Without a terminal, the
 * tests expect a refusal that names /f.
 */
#include "platform/registry/Registry.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The error output begins with this text for every query or delete of a key or value that does not
// exist; the failure test compares it as a prefix.
constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";
// The whole standard output of each successful add and delete, which is what ok() returns for
// them.
constexpr const char* kDone = "The operation completed successfully.\n";

class RegToolTest : public ::testing::Test {
protected:
    // Starts the reg binary from the build's bin folder with these arguments; the returned
    // ProgramRun gives the run's exit code, output and error text.
    sarnet::test::ProgramRun reg(const std::vector<std::string>& arguments) {
        return sarnet::test::ProgramRun(sarnet::test::buildBin() / "reg", arguments);
    }
    // Runs reg and expects it to succeed; its output.
    std::string ok(const std::vector<std::string>& arguments) {
        const auto run = reg(arguments);
        // EXPECT rather than ASSERT, so a failed run still hands back its output for the caller's
        // own comparison; the error text becomes the failure message.
        EXPECT_EQ(run.exitCode(), 0) << run.errors();
        EXPECT_EQ(run.errors(), "");
        return run.output();
    }
    // Opens the key read-only and closes it at once; any failure to open, not only a missing key,
    // counts as absent.
    static bool keyExists(HKEY root, const char* path) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }
    // Reads the raw bytes of one value into a 256-byte buffer and trims it to the size the query
    // reports, so string data keeps its terminating NUL bytes; the two marker strings tell a
    // missing key from a missing value.
    static std::string valueOf(HKEY root, const char* path, const char* name) {
        HKEY key = nullptr;
        std::string data(256, '\0');
        // In: the buffer's capacity; out: the number of bytes the value holds, which the resize
        // below keeps.
        DWORD size = static_cast<DWORD>(data.size());
        if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return "(no key)";
        }
        const LONG status = RegQueryValueExA(key, name, nullptr, nullptr,
                                             reinterpret_cast<BYTE*>(data.data()), &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS) {
            return "(no value)";
        }
        // Example: "hello world" written as REG_SZ comes back as 12 bytes, its 11 characters plus
        // the NUL.
        data.resize(size);
        return data;
    }

    // A fixture member, so each test gets its own TempPrefix for the whole of its run.
    sarnet::test::TempPrefix prefix;
};

// Each case adds one value under HKCU\Software\Sarnet and queries it back. The expected layout is
// a blank line, the full root name, the value line indented four spaces with four-space gaps, and
// a closing blank line.
TEST_F(RegToolTest, AddedValuesQueryBackInTheirTypes) {
    struct Case {
        std::vector<std::string> add;
        const char* name;
        const char* line;
    };
    // An add without /t or /d gives REG_SZ with empty data. DWORD input in decimal or hex, even
    // with a lower-case type name, prints back as lower-case hex: 26 shows as 0x1a. REG_MULTI_SZ
    // takes and shows its separator as the two characters backslash and zero.
    const Case cases[] = {
        {{"/v", "Text", "/d", "hello world"}, "Text", "    Text    REG_SZ    hello world\n"},
        {{"/v", "Untyped"}, "Untyped", "    Untyped    REG_SZ    \n"},
        {{"/v", "Path", "/t", "REG_EXPAND_SZ", "/d", "%TEMP%\\x"},
         "Path",
         "    Path    REG_EXPAND_SZ    %TEMP%\\x\n"},
        {{"/v", "Count", "/t", "REG_DWORD", "/d", "26"},
         "Count",
         "    Count    REG_DWORD    0x1a\n"},
        {{"/v", "Hex", "/t", "reg_dword", "/d", "0xFFFFFFFF"},
         "Hex",
         "    Hex    REG_DWORD    0xffffffff\n"},
        {{"/v", "Bytes", "/t", "REG_BINARY", "/d", "0000"},
         "Bytes",
         "    Bytes    REG_BINARY    0000\n"},
        {{"/v", "List", "/t", "REG_MULTI_SZ", "/d", "one\\0two"},
         "List",
         "    List    REG_MULTI_SZ    one\\0two\n"},
        {{"/ve", "/d", "default text"}, "", "    (Default)    REG_SZ    default text\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"add", "HKCU\\Software\\Sarnet"};
        arguments.insert(arguments.end(), c.add.begin(), c.add.end());
        EXPECT_EQ(ok(arguments), kDone);
        // An empty name stands for the default value, which is queried with /ve instead of /v.
        const std::vector<std::string> query =
            *c.name == '\0'
                ? std::vector<std::string>{"query", "HKCU\\Software\\Sarnet", "/ve"}
                : std::vector<std::string>{"query", "HKCU\\Software\\Sarnet", "/v", c.name};
        EXPECT_EQ(ok(query),
                  std::string("\nHKEY_CURRENT_USER\\Software\\Sarnet\n") + c.line + "\n");
    }
    // What the tool wrote is what the registry calls read.
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Sarnet", "Count"),
              std::string("\x1a\0\0\0", 4));
    // REG_SZ data is stored with its terminating NUL, 12 bytes for hello world, and the Count
    // check above shows 26 stored as the four little-endian bytes 1a 00 00 00.
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Sarnet", "Text"),
              std::string("hello world\0", 12));
    // A REG_MULTI_SZ is stored as each string with its NUL plus one closing NUL: one and two give
    // 3+1+3+1+1 = 9 bytes.
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Sarnet", "List"),
              std::string("one\0two\0\0", 9));
}

// Without /s, query prints the key's values, a blank line, then only the names of its direct
// subkeys. First is listed before Second, although Second was created first. With /s, each key of
// the tree instead becomes its own block with its values.
TEST_F(RegToolTest, QueryListsValuesThenSubkeys) {
    ok({"add", "HKLM\\Software\\Q", "/v", "a", "/d", "1"});
    ok({"add", "HKLM\\Software\\Q", "/v", "b", "/t", "REG_DWORD", "/d", "2"});
    ok({"add", "HKLM\\Software\\Q\\Second", "/v", "c", "/d", "3"});
    // Adding a bare key creates it together with its missing parent First; Deep has no values, so
    // under /s it shows as a block with only its name.
    ok({"add", "HKLM\\Software\\Q\\First\\Deep"});
    EXPECT_EQ(ok({"query", "HKEY_LOCAL_MACHINE\\Software\\Q"}),
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Q\n"
              "    a    REG_SZ    1\n"
              "    b    REG_DWORD    0x2\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Q\\First\n"
              "HKEY_LOCAL_MACHINE\\Software\\Q\\Second\n");
    // The root is given in lower case here, yet printed in full as HKEY_LOCAL_MACHINE.
    EXPECT_EQ(ok({"query", "hklm\\Software\\Q", "/s"}),
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Q\n"
              "    a    REG_SZ    1\n"
              "    b    REG_DWORD    0x2\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Q\\First\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Q\\First\\Deep\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Q\\Second\n"
              "    c    REG_SZ    3\n"
              "\n");
    // /v together with /s searches the whole tree and matches C to c regardless of case. It prints
    // only the keys that hold the value and ends with a count of the matches.
    EXPECT_EQ(ok({"query", "HKLM\\Software\\Q", "/v", "C", "/s"}),
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Q\\Second\n"
              "    c    REG_SZ    3\n"
              "\n"
              "End of search: 1 match(es) found.\n");
    // A key without a default value still answers /ve with exit code 0, showing the placeholder
    // (value not set).
    EXPECT_EQ(ok({"query", "HKLM\\Software\\Q", "/ve"}),
              "\nHKEY_LOCAL_MACHINE\\Software\\Q\n    (Default)    REG_SZ    (value not set)\n\n");
}

// A key added under HKCR is listed under HKLM\Software\Classes and reads back through
// HKEY_CLASSES_ROOT, so both names reach the same keys.
TEST_F(RegToolTest, ClassesRootShowsTheMachineClasses) {
    ok({"add", "HKCR\\Sarnet.Thing\\CLSID", "/ve", "/d", "{5D5F097C-295C-4065-9F6E-C9B96A018310}"});
    EXPECT_EQ(ok({"query", "HKLM\\Software\\Classes\\Sarnet.Thing"}),
              "\nHKEY_LOCAL_MACHINE\\Software\\Classes\\Sarnet.Thing\n"
              "HKEY_LOCAL_MACHINE\\Software\\Classes\\Sarnet.Thing\\CLSID\n");
    EXPECT_EQ(ok({"query", "HKEY_CLASSES_ROOT\\Sarnet.Thing\\CLSID"}),
              "\nHKEY_CLASSES_ROOT\\Sarnet.Thing\\CLSID\n"
              "    (Default)    REG_SZ    {5D5F097C-295C-4065-9F6E-C9B96A018310}\n\n");
}

// Every failure must exit with 1 and print nothing on standard output, and its error text must
// begin with the expected message. The final check shows that no failing command changed the value
// v set up first.
TEST_F(RegToolTest, FailuresExitWithOneAndAMessage) {
    ok({"add", "HKCU\\Software\\Here", "/v", "v", "/d", "x"});
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Covers missing keys and values with and without /s, an unknown root, a remote machine
    // prefix, an empty path segment, bad DWORD data and an unknown type. It also covers deleting a
    // root, an unknown command and no arguments at all.
    const Case cases[] = {
        {{"query", "HKCU\\Software\\Missing"}, kNotFound},
        {{"query", "HKCU\\Software\\Here", "/v", "missing"}, kNotFound},
        {{"query", "HKCU\\Software\\Here", "/v", "missing", "/s"}, kNotFound},
        {{"delete", "HKCU\\Software\\Missing", "/f"}, kNotFound},
        {{"delete", "HKCU\\Software\\Here", "/v", "missing", "/f"}, kNotFound},
        {{"query", "HKXX\\Software"},
         "ERROR: Invalid key name \"HKXX\\Software\".\n"
         "Type \"REG QUERY /?\" for usage.\n"},
        {{"query", "\\\\host\\HKLM\\Software"}, "ERROR: Invalid key name"},
        {{"add", "HKCU\\Software\\\\Double"}, "ERROR: Invalid key name"},
        {{"add", "HKCU\\Software\\Here", "/v", "n", "/t", "REG_DWORD", "/d", "many"},
         "ERROR: Invalid data for REG_DWORD"},
        {{"add", "HKCU\\Software\\Here", "/v", "n", "/t", "REG_TEXT"}, "ERROR: Invalid type"},
        {{"delete", "HKCU", "/f"}, "ERROR: A root key cannot be deleted.\n"},
        {{"frobnicate", "HKCU"}, "ERROR: Invalid syntax."},
        {{}, "ERROR: Invalid syntax."},
    };
    for (const auto& c : cases) {
        const auto run = reg(c.arguments);
        std::string line;
        // Joins the arguments so that a failing case names itself in the message.
        for (const auto& argument : c.arguments) {
            line += argument + " ";
        }
        EXPECT_EQ(run.exitCode(), 1) << line;
        // rfind from position 0 can only match at the very start, so a result of 0 means the error
        // text begins with the expected message.
        EXPECT_EQ(run.errors().rfind(c.message, 0), 0u) << line << ": " << run.errors();
        EXPECT_EQ(run.output(), "") << line;
    }
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Here", "v"), std::string("x\0", 2));
}

// Without a terminal the tool cannot ask. So without /f, overwriting a value, deleting a key,
// deleting one value and deleting all values are each refused with exit 1 and a message naming /f,
// and the values stay as they were.
TEST_F(RegToolTest, ChangesToExistingThingsNeedForceWithoutATerminal) {
    ok({"add", "HKCU\\Software\\Keep\\Child", "/v", "v", "/d", "old"});
    ok({"add", "HKCU\\Software\\Keep", "/v", "w", "/d", "1"});
    const std::vector<std::vector<std::string>> refused = {
        {"add", "HKCU\\Software\\Keep\\Child", "/v", "v", "/d", "new"},
        {"delete", "HKCU\\Software\\Keep"},
        {"delete", "HKCU\\Software\\Keep\\Child", "/v", "v"},
        {"delete", "HKCU\\Software\\Keep", "/va"},
    };
    for (const auto& arguments : refused) {
        const auto run = reg(arguments);
        EXPECT_EQ(run.exitCode(), 1) << arguments[0];
        EXPECT_NE(run.errors().find("/f"), std::string::npos) << run.errors();
    }
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Keep\\Child", "v"), std::string("old\0", 4));
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Keep", "w"), std::string("1\0", 2));

    // New things need no answer; existing ones go with /f.
    EXPECT_EQ(ok({"add", "HKCU\\Software\\Keep\\Child", "/v", "fresh", "/d", "1"}), kDone);
    // Adding a key that already exists, with no value, needs no /f either.
    EXPECT_EQ(ok({"add", "HKCU\\Software\\Keep\\Child"}), kDone);
    // With /f, the same overwrite that was refused above goes through.
    EXPECT_EQ(ok({"add", "HKCU\\Software\\Keep\\Child", "/v", "v", "/d", "new", "/f"}), kDone);
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Keep\\Child", "v"), std::string("new\0", 4));
}

// Delete with /v matches names regardless of case, so P removes p. /ve removes only the default
// value, /va empties a key but keeps it, and a plain delete removes the key with all its subkeys
// while its parent stays.
TEST_F(RegToolTest, DeleteRemovesValuesOrWholeTrees) {
    ok({"add", "HKCU\\Software\\Gone\\A\\B", "/v", "x", "/d", "1"});
    ok({"add", "HKCU\\Software\\Gone", "/v", "p", "/d", "1"});
    ok({"add", "HKCU\\Software\\Gone", "/v", "q", "/d", "2"});
    ok({"add", "HKCU\\Software\\Gone", "/ve", "/d", "3"});

    EXPECT_EQ(ok({"delete", "HKCU\\Software\\Gone", "/v", "P", "/f"}), kDone);
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Gone", "p"), "(no value)");
    EXPECT_EQ(ok({"delete", "HKCU\\Software\\Gone", "/ve", "/f"}), kDone);
    // An empty name reads the default value, now gone, while q beside it remains.
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Gone", ""), "(no value)");
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Gone", "q"), std::string("2\0", 2));
    EXPECT_EQ(ok({"delete", "HKCU\\Software\\Gone\\A\\B", "/va", "/f"}), kDone);
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Gone\\A\\B", "x"), "(no value)");
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software\\Gone\\A\\B"));

    EXPECT_EQ(ok({"delete", "HKCU\\Software\\Gone", "/f"}), kDone);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Gone"));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software"));
}

TEST_F(RegToolTest, ATreeThatCannotGoWhollyStaysWhole) {
    // The machine's Software key is built in: deleting it fails, and takes nothing with it.
    ok({"add", "HKLM\\Software\\Classes\\Sarnet.Kept", "/v", "v", "/d", "1"});
    // Vendor is a subkey that could be deleted on its own; it must survive the failed delete of
    // its parent.
    ok({"add", "HKLM\\Software\\Vendor", "/v", "v", "/d", "1"});
    // The error text must be exactly the denial message, and the checks after it show that neither
    // subkey was removed before the failure.
    const auto run = reg({"delete", "HKLM\\Software", "/f"});
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_EQ(run.errors(), "ERROR: Access is denied.\n");
    // The classes entry was made under HKLM\Software\Classes and is looked up here through
    // HKEY_CLASSES_ROOT.
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, "Sarnet.Kept"));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Vendor"));
}

// /? prints the usage on standard output and exits with 0, unlike the argument errors above, which
// exit with 1.
TEST_F(RegToolTest, HelpIsPrinted) {
    const auto run = reg({"/?"});
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_NE(run.output().find("REG QUERY"), std::string::npos);
}

} // namespace

namespace {

// Runs reg on a terminal, answers its question with `answer` and returns all it wrote.
std::string runOnTerminal(const std::vector<std::string>& arguments, const std::string& answer,
                          int& exitCode) {
    // argv[0] is the full path because execv does not search PATH; argv points into the strings
    // held by words, which must outlive the exec.
    std::vector<std::string> words{(sarnet::test::buildBin() / "reg").string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    // execv needs the argument array to end with a null pointer.
    argv.push_back(nullptr);
    int terminal = -1;
    // forkpty makes a pseudo-terminal the child's standard streams and gives the parent its master
    // side in terminal. If the fork fails (pid -1), the loop below is skipped and the exit code
    // becomes -1.
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    // In the child: execv returns only on failure, and _exit(127) then ends the child without
    // running the copied atexit handlers.
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string text;
    bool answered = false;
    // A 30-second cap keeps a tool that never ends from hanging the test; each poll waits at most
    // 100 ms, so the deadline is checked often.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd descriptor{terminal, POLLIN, 0};
        // A timeout or an interrupted poll just loops again until the deadline.
        if (::poll(&descriptor, 1, 100) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t count = ::read(terminal, buffer, sizeof buffer);
        if (count <= 0) {
            break; // the program ended and closed the terminal
        }
        text.append(buffer, static_cast<std::size_t>(count));
        // The question is answered once, as soon as its (Yes/No)? tail has arrived. The search
        // runs over all the text gathered so far, so a prompt split across two reads is still
        // found.
        if (!answered && text.find("(Yes/No)? ") != std::string::npos) {
            const std::string line = answer + "\n";
            EXPECT_EQ(::write(terminal, line.data(), line.size()),
                      static_cast<ssize_t>(line.size()));
            answered = true;
        }
    }
    int status = 0;
    // A child that was ended by a signal, or could not be waited for, reports -1.
    exitCode = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)
                   ? WEXITSTATUS(status)
                   : -1;
    ::close(terminal);
    return text;
}

// Answering no cancels without any change yet still exits with 0, Yes overwrites, and y confirms
// deleting a key. So the full word, the single letter and both letter cases are all accepted.
TEST_F(RegToolTest, OnATerminalTheUserIsAsked) {
    ok({"add", "HKCU\\Software\\Ask", "/v", "v", "/d", "old"});
    int exitCode = -1;
    std::string text =
        runOnTerminal({"add", "HKCU\\Software\\Ask", "/v", "v", "/d", "new"}, "no", exitCode);
    // Everything reg wrote to the terminal comes back as one text, so each check looks for its
    // message within it.
    EXPECT_NE(text.find("Value v exists, overwrite(Yes/No)? "), std::string::npos) << text;
    EXPECT_NE(text.find("The operation was canceled by the user."), std::string::npos) << text;
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Ask", "v"), std::string("old\0", 4));

    text = runOnTerminal({"add", "HKCU\\Software\\Ask", "/v", "v", "/d", "new"}, "Yes", exitCode);
    EXPECT_NE(text.find("The operation completed successfully."), std::string::npos) << text;
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(valueOf(HKEY_CURRENT_USER, "Software\\Ask", "v"), std::string("new\0", 4));

    text = runOnTerminal({"delete", "HKCU\\Software\\Ask"}, "y", exitCode);
    EXPECT_NE(text.find("Permanently delete the registry key HKEY_CURRENT_USER\\Software\\Ask "
                        "(Yes/No)? "),
              std::string::npos)
        << text;
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Ask"));
}

} // namespace
