// Download speed: CUtilInstall::DownloadFile of a 100 MiB file from
// archive-server on loopback, against curl fetching the same file. Prints both
// times and their ratio (goal: 0.9 or more).
#include "installer/CUtilInstall.h"

#include "tests/support/ArchiveServerProcess.h"
#include "tests/support/TempPrefix.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// 100 MiB is 104,857,600 bytes, which is also the count DownloadFile must report as written.
constexpr std::size_t kFileSize = 100u * 1024 * 1024;
constexpr int kRounds = 3;

void writeData(const std::filesystem::path& path) {
    std::vector<char> data(kFileSize);
    // A linear congruential sequence seeded with 1, each byte the top 8 bits of the state, so
    // every run serves the same content.
    std::uint32_t seed = 1;
    for (char& c : data) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    // The whole file is built in memory first and written in one call.
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<long>(data.size()));
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    sarnet::test::TempPrefix prefix;
    const auto root = prefix.path() / "server";
    std::filesystem::create_directories(root);
    writeData(root / "Component.cab");
    // Serves the folder over HTTP on loopback; the port is read from the server object rather than
    // fixed.
    sarnet::test::ArchiveServerProcess server(root);
    if (!server.running()) {
        std::fprintf(stderr, "archive-server did not start\n");
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/Component.cab";
    const auto curlTarget = prefix.path() / "curl.cab";
    // The path and URL are single-quoted because the command runs through the shell.
    const std::string curl = "curl -s -o '" + curlTarget.string() + "' '" + url + "'";

    // One fetch first, so that both measured runs read the server's file from
    // memory.
    if (std::system(curl.c_str()) != 0) {
        std::fprintf(stderr, "curl failed\n");
        return 1;
    }

    // Alternate the two, so that a passing load on the machine touches both
    // alike.
    double ours = 1e9;
    // Both best times start far above any real time, so the first round's values always win
    // std::min.
    double theirs = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        CUtilInstall transfer;
        DWORD written = 0;
        // The target is a Windows-style path. A result other than 0, or a byte count other than
        // kFileSize, ends the program with exit code 1.
        const WORD result = transfer.DownloadFile(url, "C:\\Download\\Component.cab", nullptr, 0, 0,
                                                  &written, nullptr);
        const double ourTime = secondsSince(start);
        if (result != 0 || written != kFileSize) {
            std::fprintf(stderr, "DownloadFile failed: result %u, %u bytes\n", result, written);
            return 1;
        }
        start = std::chrono::steady_clock::now();
        if (std::system(curl.c_str()) != 0) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        const double theirTime = secondsSince(start);
        std::printf("  round %d: DownloadFile %.3f s, curl %.3f s\n", round + 1, ourTime,
                    theirTime);
        ours = std::min(ours, ourTime);
        theirs = std::min(theirs, theirTime);
    }

    const double mib = static_cast<double>(kFileSize) / (1024 * 1024);
    std::printf("download of %.0f MiB over loopback HTTP, best of %d\n", mib, kRounds);
    std::printf("  DownloadFile  %7.3f s  %8.1f MiB/s\n", ours, mib / ours);
    std::printf("  curl          %7.3f s  %8.1f MiB/s\n", theirs, mib / theirs);
    // The ratio is above 1 when DownloadFile is faster: curl at 0.90 s against DownloadFile at
    // 1.00 s gives 0.90, just meeting the goal.
    std::printf("  ratio (curl time / DownloadFile time): %.2f (goal 0.9 or more)\n",
                theirs / ours);
    return 0;
}
