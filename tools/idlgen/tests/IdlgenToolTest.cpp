// The generator as the build runs it: exit status and the message format of a failed build.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own scratch directory for the IDL it writes and the three
// outputs idlgen produces, and deletes it afterwards.
class IdlgenTool : public testing::Test {
protected:
    void SetUp() override {
        // The directory name joins the process id and the test name, for example
        // "idlgen-1234-MissingFileFails". Concurrent test processes and different tests in one run
        // therefore never read each other's outputs.
        m_dir = fs::temp_directory_path() /
                ("idlgen-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs idlgen and returns its exit status; its output goes to `output`.
    int run(const fs::path& idl, std::string& output) {
        // Four paths are always passed, so the type library output is always requested. "2>&1"
        // sends idlgen's error messages into the pipe, where they are captured as output.
        std::string command = std::string(IDLGEN_EXE) + " " + idl.string() + " " +
                              (m_dir / "Out.h").string() + " " + (m_dir / "Out.cpp").string() +
                              " " + (m_dir / "Out.tlb").string() + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[512];
        // fgets returns at most 511 characters per call, so a long line arrives in several chunks
        // and is rebuilt by appending. A failed popen skips the loop entirely.
        while (pipe && fgets(buffer, sizeof buffer, pipe)) {
            output += buffer;
        }
        int status = pipe ? pclose(pipe) : -1;
        // A signal or a failed popen gives -1, which matches no exit code the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path m_dir;
};

TEST_F(IdlgenTool, MalformedFileFailsWithFileLineAndMessage) {
    fs::path idl = m_dir / "Broken.idl";
    std::ofstream(idl) << "import \"oaidl.idl\";\n\n"
                          "[object, uuid(11111111-2222-3333-4444-555555555555), dual]\n"
                          "interface IA : IDispatch {\n"
                          "    [id(1)] HRESULT F([in] gizmo g);\n"
                          "};\n";
    std::string output;
    EXPECT_EQ(run(idl, output), 1);
    EXPECT_EQ(output, idl.string() + ":5: error: unknown type 'gizmo'\n");
    // Parsing fails before any output is written, so no header may appear.
    EXPECT_FALSE(fs::exists(m_dir / "Out.h"));
}

TEST_F(IdlgenTool, MissingFileFails) {
    std::string output;
    EXPECT_EQ(run(m_dir / "Absent.idl", output), 1);
    // Only a substring is checked because the message starts with the temporary directory's full
    // path.
    EXPECT_NE(output.find("Absent.idl: error: cannot read the file"), std::string::npos);
}

TEST_F(IdlgenTool, SampleGeneratesHeaderAndSource) {
    std::string output;
    // ASSERT stops the test here when generation fails, so the file reads below never run against
    // missing outputs.
    ASSERT_EQ(run(SAMPLE_IDL, output), 0) << output;
    std::ifstream header(m_dir / "Out.h");
    std::string text((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("struct ISample : public IDispatch {"), std::string::npos);
    EXPECT_NE(text.find("struct DISampleEvents : public IDispatch {};"), std::string::npos);
    EXPECT_NE(text.find("inline constexpr IID DIID_DISampleEvents = {0xBE481698, 0x0D0E, "
                        "0x11D3, {0x85, 0xDF, 0x00, 0x60, 0x97, 0xC4, 0xBD, 0xE0}};"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(m_dir / "Out.cpp"));
}

// The binary type library is written for a file with a library and is empty without one.
TEST_F(IdlgenTool, TypeLibraryFileFollowsTheLibrary) {
    std::string output;
    ASSERT_EQ(run(SAMPLE_IDL, output), 0) << output;
    std::ifstream typelib(m_dir / "Out.tlb", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(typelib)), std::istreambuf_iterator<char>());
    // Only the first six header bytes are compared, not the rest of the layout.
    EXPECT_EQ(bytes.substr(0, 6), std::string("SNTL\x01\x00", 6));

    fs::path idl = m_dir / "NoLibrary.idl";
    std::ofstream(idl) << "import \"oaidl.idl\";\n\n"
                          "[object, uuid(11111111-2222-3333-4444-555555555555), dual]\n"
                          "interface IA : IDispatch {\n"
                          "    [id(1)] HRESULT F([in] long value);\n"
                          "};\n";
    // Out.tlb from the first run is still in the directory, so this run must replace a non-empty
    // file with an empty one.
    ASSERT_EQ(run(idl, output), 0) << output;
    EXPECT_TRUE(fs::exists(m_dir / "Out.tlb"));
    EXPECT_EQ(fs::file_size(m_dir / "Out.tlb"), 0u);
}

} // namespace
