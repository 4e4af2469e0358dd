// The request relay as a page uses it: requests to the archive server, answers by polling.
#include "PageScenario.h"

#include <gtest/gtest.h>

namespace {

using sarnet::test::PageScenario;

// Each test gets a fresh scenario. It needs the server running and skips when Pellago.dll is
// absent.
class RelayPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenario.serverRunning());
        if (!scenario.registerDeliverable("Pellago"))
            GTEST_SKIP() << "Pellago.dll is not built";
    }

    PageScenario scenario;
};

TEST_F(RelayPage, PostsToTheServerAndHandsBackTheAnswer) {
    // The regex trims the page URL back to the server root. The first request echoes its body
    // back. The second starts from base plus pages/ with the relative path '../worklist' and
    // parses the JSON answer.
    auto run = scenario.run(
        "var relay = new ActiveXObject('Pellago.VODuridControl');\n"
        "var base = host.url.replace(/pages\\/.*$/, '');\n"
        "relay.startRequest('echo-1', base, 'echo', 'a=1&b=%20x', 0);\n"
        "console.log(relay.waitForResponse());\n"
        "console.log(relay.getRequestID(), relay.getStatus(), relay.getMessage());\n"
        "console.log(relay.getData());\n"
        "relay.endResponse();\n"
        "console.log(relay.hasResponse());\n"
        "relay.startRequest('list', base + 'pages/', '../worklist', '', 7);\n"
        "relay.waitForResponse();\n"
        "var list = JSON.parse(relay.getData());\n"
        "console.log(relay.getRequestID(), relay.getStatus(), list.rows[0], list.columns.length);\n"
        "relay.endResponse();\n");
    EXPECT_EQ(run.exitCode(), 0) << run.errors();
    // A successful request gives waitForResponse true, status 0 and "Request Completed.". The
    // echoed body keeps %20 undecoded. After endResponse consumes the only answer, hasResponse is
    // false. The list answer's first row is 1001 and it has 8 columns.
    EXPECT_EQ(run.output(), "true\necho-1 0 Request Completed.\na=1&b=%20x\nfalse\n"
                            "list 0 1001 8\n")
        << run.errors();
}

// All twenty requests are started before any answer is read. Each timer tick drains every queued
// answer and checks its body against its id, for example id 'r7' must carry 'n=7'. The interval is
// cleared once count reaches 20, letting the script end.
TEST_F(RelayPage, ManyRequestsAllComeBackWhileThePagePolls) {
    auto run = scenario.run(
        "var relay = new ActiveXObject('Pellago.VODuridControl');\n"
        "var base = host.url.replace(/pages\\/.*$/, '');\n"
        "var seen = {}, count = 0;\n"
        "for (var i = 0; i < 20; i++) relay.startRequest('r' + i, base, 'echo', 'n=' + i, 0);\n"
        "var poll = setInterval(function () {\n"
        "  while (relay.hasResponse()) {\n"
        "    var id = relay.getRequestID();\n"
        "    if (relay.getData() != 'n=' + id.substring(1)) console.log('wrong body for', id);\n"
        "    seen[id] = true; count++;\n"
        "    relay.endResponse();\n"
        "  }\n"
        "  if (count == 20) { clearInterval(poll); console.log('all', Object.keys(seen).length); "
        "}\n"
        "}, 10);\n");
    EXPECT_EQ(run.exitCode(), 0) << run.errors();
    // The exact output proves no body mismatched and twenty distinct ids came back.
    EXPECT_EQ(run.output(), "all 20\n") << run.errors();
}

// Nothing listens on loopback port 1, so the request fails. The handler answers every message box
// with 'OK'. A box whose caption is not 'ERROR' is printed with 'caption', and the check at the
// end rejects that.
TEST_F(RelayPage, AServerThatCannotBeReachedFailsTheRequest) {
    // The page polls with a timer, so that a worker's message box reaches the page's handler.
    auto run =
        scenario.run("var relay = new ActiveXObject('Pellago.VODuridControl');\n"
                     "host.onMessageBox(function (box) { return 'OK'; });\n"
                     "relay.startRequest('down', 'http://127.0.0.1:1/', 'echo', 'x=1', 0);\n"
                     "var poll = setInterval(function () {\n"
                     "  if (!relay.hasResponse()) return;\n"
                     "  clearInterval(poll);\n"
                     "  console.log(relay.getRequestID(), relay.getStatus(), relay.getMessage());\n"
                     "  var boxes = host.messageBoxes();\n"
                     "  for (var i = 0; i < boxes.length; i++) if (boxes[i].caption != 'ERROR') "
                     "console.log('caption', boxes[i].caption);\n"
                     "}, 10);\n");
    EXPECT_EQ(run.exitCode(), 0) << run.errors();
    // The failure is signalled by status -1 and "Request Failed!".
    EXPECT_NE(run.output().find("down -1 Request Failed!\n"), std::string::npos) << run.errors();
    EXPECT_EQ(run.output().find("caption"), std::string::npos) << run.output();
}

} // namespace
