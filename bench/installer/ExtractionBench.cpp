// Extraction speed: ExtractCabinet of a cabinet of over 50 MiB made by gcab, against
// cabextract extracting the same cabinet. Prints both times and their ratio
// (goal: 0.9 or more).
#include "installer/CabinetExtraction.h"

#include "tests/support/TempPrefix.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Nine files of 10 MiB each make 90 MiB of input in all.
constexpr int kFiles = 9;
constexpr int kRounds = 3;
constexpr std::size_t kFileSize = 10u * 1024 * 1024;

// Program-like data: stretches of text that compress well between stretches of random bytes
// that do not, so that the cabinet stays over 50 MiB.
void writeData(const std::filesystem::path& path, std::uint32_t seed) {
    static const char* const words[] = {"archive ", "image ",   "worklist ", "study ",
                                        "series ",  "patient ", "\r\n",      "0x4f2a ",
                                        "dicom ",   "viewer ",  "report ",   "client "};
    // Stretches alternate by index: when data.size() / kStretch is even the stretch is text, and
    // when it is odd it is random bytes.
    constexpr std::size_t kStretch = 64 * 1024;
    std::string data;
    // A text stretch can overrun its end by part of a word, so slightly more than kFileSize is
    // reserved.
    data.reserve(kFileSize + 16);
    while (data.size() < kFileSize) {
        const std::size_t end = data.size() + kStretch;
        // A text stretch may end a few bytes past its boundary, for example at 65,540. Then 65540
        // / 65536 = 1, still odd, and random stretches add exactly kStretch. The overruns add up
        // to far less than 64 KiB within 10 MiB, so the parity never flips.
        const bool text = (data.size() / kStretch) % 2 == 0;
        while (data.size() < end) {
            seed = seed * 1664525u + 1013904223u;
            if (text) {
                // Twelve words, chosen by the seed's top byte modulo 12.
                data += words[(seed >> 24) % 12];
            } else {
                data += static_cast<char>(seed >> 24);
            }
        }
    }
    // Cuts off the overrun so every file is exactly 10 MiB.
    data.resize(kFileSize);
    std::ofstream(path, std::ios::binary) << data;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    sarnet::test::TempPrefix prefix;
    const auto source = prefix.path() / "source";
    const auto ours = prefix.driveC() / "Client";
    const auto theirs = prefix.path() / "cabextract";
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(ours);
    std::filesystem::create_directories(theirs);
    std::string files;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "Part" + std::to_string(i) + ".dat";
        // Each file gets its own seed, i + 1, so no two files have the same content.
        writeData(source / name, static_cast<std::uint32_t>(i + 1));
        files += " " + name;
    }
    // The cabinet sits under the prefix's drive C, which is where ExtractCabinet reaches it as
    // C:\Client\Client.cab.
    const auto cabinet = ours / "Client.cab";
    // gcab runs inside the source folder and is given names relative to it; -c creates the cabinet
    // and -z compresses it.
    const std::string make =
        "cd '" + source.string() + "' && gcab -c -z '" + cabinet.string() + "'" + files;
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "gcab failed\n");
        return 1;
    }
    // cabextract works on its own copy in its own folder, so each tool reads a separate file.
    std::filesystem::copy_file(cabinet, theirs / "Client.cab");

    const std::string extract =
        "cabextract -q -d '" + theirs.string() + "' '" + (theirs / "Client.cab").string() + "'";
    // Alternate the two, so that a passing load on the machine touches both
    // alike.
    double ourTime = 1e9;
    double theirTime = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        const WORD result = ExtractCabinet("C:\\Client\\Client.cab");
        const double ourRound = secondsSince(start);
        if (result != 0) {
            std::fprintf(stderr, "ExtractCabinet failed: %u\n", result);
            return 1;
        }
        start = std::chrono::steady_clock::now();
        if (std::system(extract.c_str()) != 0) {
            std::fprintf(stderr, "cabextract failed\n");
            return 1;
        }
        const double theirRound = secondsSince(start);
        std::printf("  round %d: ExtractCabinet %.3f s, cabextract %.3f s\n", round + 1, ourRound,
                    theirRound);
        ourTime = std::min(ourTime, ourRound);
        theirTime = std::min(theirTime, theirRound);
    }

    // The input size comes from the constants (9 × 10 MiB = 90 MiB), while the cabinet's size is
    // read from disk after gcab made it.
    const double mib = static_cast<double>(kFiles * kFileSize) / (1024 * 1024);
    const double cabinetMib =
        static_cast<double>(std::filesystem::file_size(cabinet)) / (1024 * 1024);
    std::printf("extraction of %.0f MiB of files from a %.1f MiB cabinet (%d files), best of %d\n",
                mib, cabinetMib, kFiles, kRounds);
    std::printf("  ExtractCabinet  %7.3f s  %8.1f MiB/s\n", ourTime, mib / ourTime);
    std::printf("  cabextract      %7.3f s  %8.1f MiB/s\n", theirTime, mib / theirTime);
    std::printf("  ratio (cabextract time / ExtractCabinet time): %.2f (goal 0.9 "
                "or more)\n",
                theirTime / ourTime);
    return 0;
}
