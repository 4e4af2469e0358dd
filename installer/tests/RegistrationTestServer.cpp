// A module that the registration tool loads in the tests. Built three times: one that
// registers, one whose registration fails, and one that blocks in its registration until the
// test lets it go (it marks where it is in the directory named by SARNET_BLOCK_DIR).
#include "platform/base/Errors.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

enum class Behaviour { Register, Fail, Block };
constexpr auto kBehaviour = static_cast<Behaviour>(SARNET_TEST_BEHAVIOUR);

void blockUntilReleased() {
    const char* directory = std::getenv("SARNET_BLOCK_DIR");
    if (directory == nullptr) {
        return;
    }
    const std::filesystem::path marks(directory);
    std::ofstream(marks / "started").put('1');
    // Never longer than a minute, so that a failed test leaves no process behind for long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(marks / "release") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ofstream(marks / "finished").put('1');
}

} // namespace

STDAPI DllRegisterServer() {
    if (kBehaviour == Behaviour::Block) {
        blockUntilReleased();
    }
    return kBehaviour == Behaviour::Fail ? E_FAIL : S_OK;
}

STDAPI DllUnregisterServer() {
    return kBehaviour == Behaviour::Fail ? E_FAIL : S_OK;
}
