/*
 * Sets up the end-to-end scenario: a temporary prefix holding a one-page site under www, an
 * archive server serving that site, silent regsvr32 registration of DLLs from the build's bin
 * directory, and pagehost runs. Each run writes its script into the prefix and points pagehost at
 * a page URL on that server.
 */
#include "PageScenario.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sarnet::test {

PageScenario::PageScenario() {
    const auto root = m_prefix.path() / "www";
    std::filesystem::create_directories(root / "pages");
    std::ofstream(root / "pages" / "page.html") << "<html><body>page</body></html>\n";
    m_server = std::make_unique<ArchiveServerProcess>(root);
}

bool PageScenario::registerDeliverable(const std::string& name) {
    const auto module = buildBin() / (name + ".dll");
    // Checking for the file first lets an unbuilt DLL return false without recording a test
    // failure.
    if (!std::filesystem::exists(module))
        return false;
    ProgramRun reg(buildBin() / "regsvr32", {"/s", module.string()});
    // A non-zero regsvr32 exit both fails the test and returns false.
    EXPECT_EQ(reg.exitCode(), 0) << name << ": " << reg.output() << reg.errors();
    return reg.exitCode() == 0;
}

std::string PageScenario::serverUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_server->port()) + "/";
}

ProgramRun PageScenario::run(const std::string& script, const std::string& page) {
    // Scripts for the same page name overwrite each other's file.
    const auto path = m_prefix.path() / (page + ".js");
    std::ofstream(path) << script;
    return ProgramRun(buildBin() / "pagehost",
                      {"--url", serverUrl() + "pages/" + page + ".html", path.string()});
}

} // namespace sarnet::test
