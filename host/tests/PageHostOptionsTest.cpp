/*
 * Checks PageHostOptions::parse on whole command lines: options given before the script, the
 * defaults when only a script is named, and the refusal, with a message, of malformed lines.
 */
#include "host/PageHostOptions.h"

#include <gtest/gtest.h>

namespace {

using sarnet::host::PageHostOptions;

TEST(PageHostOptions, ReadsUrlWindowScriptAndArguments) {
    std::string error;
    auto options = PageHostOptions::parse(
        {"--url", "http://h/p.html", "--window", "5,6,300,200", "s.js", "--url", "x"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->url, "http://h/p.html");
    EXPECT_EQ(options->view.left, 5);
    EXPECT_EQ(options->view.top, 6);
    // --window is left,top,width,height: 5 + 300 gives right 305 and 6 + 200 gives bottom 206.
    EXPECT_EQ(options->view.right, 305);
    EXPECT_EQ(options->view.bottom, 206);
    EXPECT_EQ(options->script, "s.js");
    EXPECT_EQ(options->arguments, (std::vector<std::string>{"--url", "x"}));
}

TEST(PageHostOptions, DefaultsToTheScriptsFileAndTheUsualView) {
    std::string error;
    auto options = PageHostOptions::parse({"/tmp/page.js"}, error);
    ASSERT_TRUE(options) << error;
    // Without --url, the address is the file URL of the script path.
    EXPECT_EQ(options->url, "file:///tmp/page.js");
    EXPECT_EQ(options->view.right, 1024);
    EXPECT_EQ(options->view.bottom, 768);
}

TEST(PageHostOptions, RefusesBadCommandLines) {
    // Each line must fail and leave an error text: no script, a flag without its value, a window
    // with too few, too many, zero-sized or non-numeric parts, an unknown flag, or a url with no
    // script.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--url"},
        {"--window", "1,2,3", "s.js"},
        {"--window", "1,2,0,5", "s.js"},
        {"--window", "1,2,3,4,5", "s.js"},
        {"--window", "a,b,c,d", "s.js"},
        {"--frobnicate", "s.js"},
        {"--url", "http://h/"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(PageHostOptions::parse(args, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
