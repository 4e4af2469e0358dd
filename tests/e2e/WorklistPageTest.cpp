// The worklist view as a page uses it: a table from a script array, icons, sorting, a person's
// clicks and keys, and the events they raise.
#include "PageScenario.h"

#include <gtest/gtest.h>

namespace {

using sarnet::test::PageScenario;

// Each test gets a fresh scenario and skips when Gavelin.dll is absent.
class WorklistPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenario.serverRunning());
        if (!scenario.registerDeliverable("Gavelin"))
            GTEST_SKIP() << "Gavelin.dll is not built";
    }

    PageScenario scenario;
};

// Three columns, three rows keyed 30, 10, 20.
const char* const kTable = "var view = new ActiveXObject('GavelinView.GavelinView');\n"
                           "view.SetHeader(0, 'Patient', 100);\n"
                           "view.SetHeader(1, 'Images', 60);\n"
                           "view.SetHeader(2, 'Report', 80);\n"
                           "view.InsertTable([30, 'Costa', '940', 'x', 10, 'Brandt', '655', 'y', "
                           "20, 'Sato', '24', 'z'], 3);\n";

// InsertTable reads the flat array in groups of a key plus three cells, so its twelve values
// become rows keyed 30, 10 and 20 in that order. GetItemByKey(10, 0) is 'Brandt' and
// GetItemByKey(20, 1) is '24'. Column 2 of row 30 is replaced with icon markup.
TEST_F(WorklistPage, FillsTheListFromAScriptArray) {
    auto run = scenario.run(std::string(kTable) +
                            "console.log(view.GetCount(), view.GetKey(0), view.GetKey(2));\n"
                            "console.log(view.GetItemByKey(10, 0), view.GetItemByKey(20, 1));\n"
                            "view.ReplaceItemByKey(30, 2, '<ICON TYPE=REPORTED>reported');\n"
                            "console.log(host.render(view));\n");
    EXPECT_EQ(run.exitCode(), 0) << run.errors();
    // rfind at position 0 checks that the output begins with these two lines, since the rendered
    // view follows them.
    EXPECT_EQ(run.output().rfind("3 30 20\nBrandt 24\n", 0), 0u) << run.output() << run.errors();
    EXPECT_NE(run.output().find("Costa"), std::string::npos);
    EXPECT_NE(run.output().find("[#214]"), std::string::npos) << run.output();
}

// Sorting on column 0 orders the rows by name: Brandt 10, Costa 30, Sato 20. Clicking that header
// again fires ColumnClick, seen with direction 1, and reverses the order to 20, 30, 10.
TEST_F(WorklistPage, SortsAndReportsHeaderClicks) {
    auto run = scenario.run(std::string(kTable) +
                            "view.attachEvent('ColumnClick', function () {\n"
                            "  console.log('column', view.GetSortCol(), view.GetSortDir());\n"
                            "});\n"
                            "view.SetSortCol(0);\n"
                            "console.log(view.GetKey(0), view.GetKey(1), view.GetKey(2));\n"
                            "host.clickHeader(view, 0);\n"
                            "console.log(view.GetKey(0), view.GetKey(1), view.GetKey(2));\n");
    EXPECT_EQ(run.exitCode(), 0) << run.errors();
    EXPECT_EQ(run.output(), "10 30 20\ncolumn 0 1\n20 30 10\n") << run.errors();
}

// Clicking row 0 raises Click with its key, 30. Down moves focus to row 1, whose key is 10, and
// raises KeyPress with 0. Enter then raises DblClick with the focused key, 10.
TEST_F(WorklistPage, ClicksAndKeysRaiseTheirEvents) {
    auto run =
        scenario.run(std::string(kTable) +
                     "['Click', 'DblClick', 'KeyPress'].forEach(function (name) {\n"
                     "  view.attachEvent(name, function (key) { console.log(name, key); });\n"
                     "});\n"
                     "host.click(view, 0);\n"
                     "host.sleep(600);\n"
                     "host.key(view, 'Down');\n"
                     "console.log('focused', view.GetFocusedItem());\n"
                     "host.key(view, 'Enter');\n");
    EXPECT_EQ(run.exitCode(), 0) << run.errors();
    EXPECT_EQ(run.output(), "Click 30\nKeyPress 0\nfocused 10\nDblClick 10\n") << run.errors();
}

} // namespace
