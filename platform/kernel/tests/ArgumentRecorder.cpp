// A program for the process tests. It writes to the file named by KERNEL_TEST_RECORD (when
// set): its GetCommandLineA, its current directory, the file it runs from and its arguments,
// one per line. "--sleep=MS" makes it sleep, "--exit=N" sets its exit code.
#include "platform/kernel/Kernel.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (const char* record = std::getenv("KERNEL_TEST_RECORD")) {
        std::ofstream out(record, std::ios::app);
        std::error_code ec;
        out << GetCommandLineA() << '\n'
            << std::filesystem::current_path(ec).string() << '\n'
            << std::filesystem::read_symlink("/proc/self/exe", ec).string() << '\n';
        for (int i = 0; i < argc; ++i) {
            out << argv[i] << '\n';
        }
    }
    int code = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--sleep=")) {
            Sleep(static_cast<DWORD>(std::stoul(argument.substr(8))));
        } else if (argument.starts_with("--exit=")) {
            code = std::stoi(argument.substr(7));
        }
    }
    return code;
}
