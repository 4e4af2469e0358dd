// The string cache hands strings from page to page; the help object starts the help viewer.
#include "PageScenario.h"

#include <gtest/gtest.h>

namespace {

using sarnet::test::PageScenario;

class UtilityPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenario.serverRunning());
        if (!scenario.registerDeliverable("Morvane"))
            GTEST_SKIP() << "Morvane.dll is not built";
    }

    PageScenario scenario;
};

TEST_F(UtilityPage, AStringGoesToTheNextPageOnce) {
    auto run = scenario.run("var first = new ActiveXObject('zavUruDovizi.StringCache');\n"
                            "first.Set('study', '1.2.840.1');\n"
                            "first.Set('study', '1.2.840.2');\n"
                            "var second = new ActiveXObject('zavUruDovizi.StringCache.1');\n"
                            "console.log(second.Get('study'));\n"
                            "console.log(second.Get('study') === '');\n"
                            "console.log(second.Get('never') === '');\n");
    EXPECT_EQ(run.exitCode(), 0) << run.errors();
    EXPECT_EQ(run.output(), "1.2.840.2\ntrue\ntrue\n") << run.errors();
}

TEST_F(UtilityPage, HelpRequestsSucceed) {
    auto run = scenario.run("var help = new ActiveXObject('ShowHelp.ShowHelp');\n"
                            "help.ShowHelp('WebClient.chm');\n"
                            "help.ShowHelp2('WebClient.chm', '-mapid 12');\n"
                            "console.log('asked');\n"
                            // The viewer ends with the page that started it, once it has
                            // seen that page running.
                            "host.sleep(1000);\n");
    EXPECT_EQ(run.exitCode(), 0) << run.errors();
    EXPECT_NE(run.output().find("asked"), std::string::npos) << run.errors();
}

} // namespace
