// The demo's worklist page runs to its end with whatever deliverables are built.
#include "PageScenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using sarnet::test::PageScenario;

// Tries to register all three deliverables, then runs the shipped worklist example against the
// archive server and checks that it reaches its final message.
TEST(DemoPage, TheWorklistPageRunsWithTheBuiltDeliverables) {
    PageScenario scenario;
    ASSERT_TRUE(scenario.serverRunning());
    bool gavelin = false;
    // Registration returns false for a DLL that is not built instead of failing, so the page runs
    // with whichever deliverables exist. Only Gavelin's result is kept, because the row check
    // below needs it.
    for (const char* name : {"Pellago", "Gavelin", "Morvane"}) {
        const bool registered = scenario.registerDeliverable(name);
        if (std::string(name) == "Gavelin")
            gavelin = registered;
    }
    // The script comes from the source tree. An empty result means the file could not be read,
    // which ends the test at the assertion below.
    std::ifstream in(std::filesystem::path(SARNET_SOURCE_DIR) / "examples" / "worklist.js");
    std::ostringstream script;
    script << in.rdbuf();
    ASSERT_FALSE(script.str().empty());

    // The page name "worklist" makes pagehost load pages/worklist.html from the server.
    auto run = scenario.run(script.str(), "worklist");
    EXPECT_EQ(run.exitCode(), 0) << run.output() << run.errors();
    EXPECT_NE(run.output().find("Worklist page done."), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find("failed"), std::string::npos) << run.output();
    // The row line only appears when the Gavelin view was registered.
    if (gavelin) {
        EXPECT_NE(run.output().find("  Patient [#201] | Patient ID"), std::string::npos)
            << run.output();
    }
}

} // namespace
