// pagehost runs page scripts against the probe control, registered into a fresh prefix.
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using sarnet::test::ProgramRun;
using sarnet::test::TempPrefix;

// Passed as --url, so host.url and the control's PageUrl must echo this address in the cases
// below.
constexpr const char* kUrl = "http://archive.test/pages/worklist.html";

class PageHostTest : public ::testing::Test {
protected:
    // Registers the probe module before each test; every case creates it by its program
    // identifier.
    void SetUp() override {
        ProgramRun reg(sarnet::test::buildBin() / "regsvr32", {"/s", SARNET_PROBE_MODULE});
        ASSERT_EQ(reg.exitCode(), 0) << reg.output() << reg.errors();
    }

    // Writes the script to page.js in the temporary prefix, which is why error messages name
    // page.js. The url and window come first, then the script path, then extra as the script's own
    // arguments.
    ProgramRun page(const std::string& script, std::vector<std::string> extra = {}) {
        const auto path = prefix.path() / "page.js";
        std::ofstream(path) << script;
        std::vector<std::string> args = {"--url", kUrl, "--window", "10,20,320,240"};
        args.push_back(path.string());
        args.insert(args.end(), extra.begin(), extra.end());
        return ProgramRun(sarnet::test::buildBin() / "pagehost", args);
    }

    TempPrefix prefix;
};

struct ScriptCase {
    const char* name;
    const char* script;
    const char* output;
};

// Each script prints what it saw; the whole output must match.
const ScriptCase kScriptCases[] = {
    {"values both ways",
     "var p = new ActiveXObject('Sarnet.Probe');\n"
     "console.log(p.Echo('text'), p.Echo(42), p.Echo(2.5), p.Echo(true), p.Echo(null));\n"
     "console.log(typeof p.Echo(7), typeof p.Echo(false), p.Echo(-2147483648), "
     "p.Echo(4294967296));\n"
     "console.log(p.Nothing() === undefined, p.Echo(undefined) === undefined);\n"
     "console.log(p.Add(40, 2), p.Echo('\\u00e9\\u20ac'));\n",
     "text 42 2.5 true null\nnumber boolean -2147483648 4294967296\ntrue true\n42 "
     "\xc3\xa9\xe2\x82\xac\n"},
    {"properties",
     "var p = new ActiveXObject('Sarnet.Probe.1');\n"
     "console.log(JSON.stringify(p.Title));\n"
     "p.Title = 'Worklist';\n"
     "console.log(p.Title, 'Title' in p, 'Missing' in p);\n",
     "\"\"\nWorklist true false\n"},
    {"objects come back as objects",
     "var p = new ActiveXObject('Sarnet.Probe');\n"
     "var q = p.Echo(p);\n"
     "q.Title = 'same';\n"
     "console.log(p.Title, typeof q, String(q), JSON.stringify({p: p}));\n",
     "same object [object ActiveXObject] {\"p\":{}}\n"},
    {"script arrays as IDispatchEx",
     "var p = new ActiveXObject('Sarnet.Probe');\n"
     "var rows = [7, 'Smith', 'CT', 8, 'Jones'];\n"
     "console.log(p.Length(rows), p.Element(rows, 1), p.Element(rows, 3), p.Length([]));\n"
     "console.log(typeof p.Element([[1, 2]], 0), p.Length(p.Element([[1, 2]], 0)));\n"
     "var o = {};\n"
     "p.Store(o, 'answer', 42);\n"
     "p.Store(rows, '5', 'MR');\n"
     "console.log(o.answer, rows.length, rows[5]);\n"
     "console.log(p.Call(function (v) { return v * 2; }, 21));\n"
     "console.log(p.Echo(rows) === rows, p.Echo(o) === o);\n",
     "5 Smith 8 0\nobject 2\n42 6 MR\n42\ntrue true\n"},
    {"failures carry the HRESULT and the description",
     "var p = new ActiveXObject('Sarnet.Probe');\n"
     "try { p.Fail(0); } catch (e) {\n"
     "  console.log(e.message);\n"
     "  console.log(e.number, e.hresult, e.description);\n"
     "}\n"
     "try { p.Length({}); } catch (e) { console.log(e.hresult); }\n"
     "try { p.Fail(-2147024809); } catch (e) { console.log(e.hresult); }\n",
     "Fail: 0x80004005 The probe failed on purpose\n"
     "-2147467259 0x80004005 The probe failed on purpose\n0x80020006\n0x80070057\n"},
    {"events reach attached functions with their arguments",
     "var p = new ActiveXObject('Sarnet.Probe');\n"
     "function ticked(text, n) { console.log('ticked', text, n); }\n"
     "console.log(p.attachEvent('Ticked', ticked));\n"
     "p.attachEvent('Done', function () { console.log('done'); });\n"
     "p.Fire('a', 2);\n"
     "console.log(p.detachEvent('Ticked', ticked), p.detachEvent('Ticked', ticked));\n"
     "p.Fire('b', 1);\n"
     "console.log(p.attachEvent('NoSuchEvent', ticked));\n",
     "true\nticked a 1\nticked a 2\ndone\ntrue false\ndone\nfalse\n"},
    {"the site names the page and offers the browser",
     "var p = new ActiveXObject('Sarnet.Probe');\n"
     "console.log(p.PageUrl, p.BrowserWindow, p.Activated);\n",
     "http://archive.test/pages/worklist.html 1 true\n"},
    {"timers run in order until none is left",
     "var n = 0;\n"
     "var id = setInterval(function () {\n"
     "  console.log('every', ++n);\n"
     "  if (n < 3) return;\n"
     "  clearInterval(id);\n"
     "  setTimeout(function (a, b) { console.log('late', a, b); }, 20, 'x', 2);\n"
     "}, 5);\n"
     "setTimeout(function () { console.log('first'); }, 0);\n"
     "clearTimeout(setTimeout(function () { console.log('never'); }, 1));\n"
     "console.log('script done');\n",
     "script done\nfirst\nevery 1\nevery 2\nevery 3\nlate x 2\n"},
    {"message boxes on the page's thread and on a worker",
     "var p = new ActiveXObject('Sarnet.Probe');\n"
     "console.log(p.ShowBox('ERROR', 'plain', false));\n"
     "host.onMessageBox(function (box) { console.log('asked', box.caption, box.text); return 'No'; "
     "});\n"
     "console.log(p.ShowBox('ERROR', 'page', false), p.ShowBox('ERROR', 'worker', true));\n"
     "var boxes = host.messageBoxes();\n"
     "console.log(boxes.length, boxes[2].text, boxes[2].answer);\n",
     "[message box] ERROR: plain\n6\n[message box] ERROR: page\nasked ERROR page\n"
     "[message box] ERROR: worker\nasked ERROR worker\n7 7\n3 worker 7\n"},
    {"a person's clicks and keys reach the control's list",
     "var p = new ActiveXObject('Sarnet.Probe');\n"
     "p.attachEvent('ListEvent', function (what, row) { console.log(what, row); });\n"
     "p.Fill(3);\n"
     "host.click(p, 1);\n"
     "host.key(p, 'Down');\n"
     "host.doubleClick(p, 2);\n"
     "host.rightClick(p, 0);\n"
     "host.clickHeader(p, 1);\n"
     "console.log(host.render(p));\n"
     "try { host.click(p, 7); } catch (e) { console.log(e.message); }\n"
     "try { host.key(p, 'Nope'); } catch (e) { console.log(e.message); }\n"
     "try { host.click({}, 0); } catch (e) { console.log(e.message); }\n",
     "click 1\nkey 40\nclick 2\ndblclick 2\n"
     "[popup menu] &Reinstall | Remove (grayed) | About -> nothing\nrclick 0\ncolumn 1\n"
     "  Name | Number\n>*row 0 | 0\n  row 1 | 10\n  row 2 | 20\n\n"
     "host.click: the list has no row 7\nhost.key: unknown key \"Nope\"\n"
     "host.click needs a control of this page that is active in a window of its own\n"},
    {"popup menus are answered by caption, command or not at all",
     "var p = new ActiveXObject('Sarnet.Probe');\n"
     "p.attachEvent('ListEvent', function (what, n) { if (what == 'command') console.log(what, n); "
     "});\n"
     "p.Fill(2);\n"
     "host.chooseMenu('reinstall');\n"
     "host.chooseMenu(103);\n"
     "host.chooseMenu('Remove');\n"
     "host.chooseMenu(null);\n"
     "for (var i = 0; i < 4; i++) { host.rightClick(p, 0); host.sleep(1); }\n",
     "[popup menu] &Reinstall | Remove (grayed) | About -> &Reinstall\ncommand 101\n"
     "[popup menu] &Reinstall | Remove (grayed) | About -> About\ncommand 103\n"
     "[popup menu] &Reinstall | Remove (grayed) | About -> nothing (Remove is grayed)\n"
     "[popup menu] &Reinstall | Remove (grayed) | About -> nothing\n"},
    {"a control the script lets go of leaves the page",
     "for (var i = 0; i < 20; i++) new ActiveXObject('Sarnet.Probe').Fill(1);\n"
     "Duktape.gc();\n"
     "var kept = new ActiveXObject('Sarnet.Probe');\n"
     "console.log(kept.Live, kept.Activated);\n",
     "1 true\n"},
    {"host arguments and address", "console.log(host.url, host.args.join('|'));\n",
     "http://archive.test/pages/worklist.html a|b c\n"},
};

// Each case runs in a fresh pagehost with the arguments "a" and "b c". The last case shows that "b
// c" stays one argument, through host.args.join('|').
TEST_F(PageHostTest, ScriptsSeeTheControlsAsAPageDoes) {
    for (const ScriptCase& c : kScriptCases) {
        // All cases share one test, so the case name tags each failure.
        SCOPED_TRACE(c.name);
        // In the values case, p.Echo(4294967296) comes back unchanged because toVariant sends
        // numbers outside LONG range as VT_R8, and the non-ASCII text returns as UTF-8 bytes on
        // stdout.
        ProgramRun run = page(c.script, {"a", "b c"});
        // Exit code 0 also means nothing went uncaught, since an uncaught error fails the run, as
        // the failure cases below check.
        EXPECT_EQ(run.exitCode(), 0) << run.errors();
        // Output is compared whole. In the timers case, "script done" comes first, the 0 ms timer
        // runs before the 5 ms interval, and the 1 ms timer cleared at once never prints.
        EXPECT_EQ(run.output(), c.output) << run.errors();
    }
}

// where and message are looked for as substrings of stderr, not matched whole.
struct FailureCase {
    const char* name;
    const char* script;
    const char* where;   // the script line the message names
    const char* message; // part of the message
};

const FailureCase kFailureCases[] = {
    {"unregistered program identifier",
     "var x = 1;\nvar p = new ActiveXObject('Not.Registered');\n", "page.js:2",
     "\"Not.Registered\" is not a registered program identifier (0x800401F3)"},
    {"missing method", "var p = new ActiveXObject('Sarnet.Probe');\n\np.NoSuchMethod(1);\n",
     "page.js:3", "'NoSuchMethod'"},
    {"failing call", "var p = new ActiveXObject('Sarnet.Probe');\np.Fail(0);\n", "page.js:2",
     "0x80004005 The probe failed on purpose"},
    {"script error", "function f() {\n  return missing + 1;\n}\nf();\n", "page.js:2", "missing"},
    {"syntax error", "var a = 1;\nvar b = ;\n", "page.js:2", "SyntaxError"},
    {"error in an event handler",
     "var p = new ActiveXObject('Sarnet.Probe');\n"
     "p.attachEvent('Done', function () {\n  throw new Error('handler broke');\n});\n"
     "p.Fire('x', 0);\nconsole.log('went on');\n",
     "page.js:3", "handler broke"},
    {"error in a timer", "setTimeout(function () {\n  null.x = 1;\n}, 1);\n", "page.js:2",
     "TypeError"},
};

// A failing run must exit nonzero, name page.js and the line in stderr, and print nothing after
// the error.
TEST_F(PageHostTest, ErrorsNameTheScriptLineAndFailTheRun) {
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = page(c.script);
        EXPECT_NE(run.exitCode(), 0);
        EXPECT_NE(run.errors().find(c.where), std::string::npos) << run.errors();
        EXPECT_NE(run.errors().find(c.message), std::string::npos) << run.errors();
        // The page stops at the error.
        EXPECT_EQ(run.output().find("went on"), std::string::npos) << run.output();
    }
}

// host.exit from a timer ends the run even though an interval is still pending, and the process
// exits with the given code.
TEST_F(PageHostTest, ExitEndsThePageWithItsCode) {
    ProgramRun run = page("console.log('before');\nsetInterval(function () {}, 5);\n"
                          "setTimeout(function () { host.exit(7); console.log('after'); }, 20);\n");
    EXPECT_EQ(run.exitCode(), 7);
    // Only "before": the log after host.exit never prints, and stderr stays empty, so exit is not
    // reported as an error.
    EXPECT_EQ(run.output(), "before\n");
    EXPECT_EQ(run.errors(), "");

    // From an event handler, the code that made the call does not go on either.
    run = page("var p = new ActiveXObject('Sarnet.Probe');\n"
               "p.attachEvent('Ticked', function () { host.exit(3); });\n"
               "p.Fire('x', 2);\nconsole.log('after');\n");
    // The code comes from inside the event handler, and the main script's next line must not print
    // either.
    EXPECT_EQ(run.exitCode(), 3);
    EXPECT_EQ(run.output(), "");
}

// A control on the platform's control framework, as the deliverables are built.
TEST_F(PageHostTest, AFrameworkControlIsSitedActivatedAndScripted) {
    // Registers the framework control module in addition to the probe registered by SetUp.
    ProgramRun reg(sarnet::test::buildBin() / "regsvr32", {"/s", SARNET_CONTROL_MODULE});
    ASSERT_EQ(reg.exitCode(), 0) << reg.output() << reg.errors();
    ProgramRun run =
        page("var w = new ActiveXObject('SarnetTest.WidgetControl');\n"
             "w.attachEvent('Changed', function (v) { console.log('changed', v); });\n"
             "w.attachEvent('Message', function (t, f) { console.log('message', t, f); });\n"
             "w.Store('name', 5, 2, true);\n"
             "console.log(w.Fetch('k'), w.Count());\n"
             "console.log(host.render(w), w.Count());\n"
             "try { w.Fail(1); } catch (e) { console.log(e.hresult, e.description); }\n");
    EXPECT_EQ(run.exitCode(), 0) << run.errors();
    // e.hresult prints in hex and e.description carries the control's own text, as the probe
    // failure case expects.
    EXPECT_EQ(run.output(), "changed 5\nmessage name true\nk=name 7\ncreated 8\n"
                            "0x80004005 The widget broke.\n")
        << run.errors();
}

// Runs pagehost directly on a path that does not exist, with no --url or --window. It must exit
// with 2, the code main uses for a refused command line, and name the file.
TEST_F(PageHostTest, AMissingScriptIsAnError) {
    ProgramRun run(sarnet::test::buildBin() / "pagehost", {(prefix.path() / "none.js").string()});
    EXPECT_EQ(run.exitCode(), 2);
    EXPECT_NE(run.errors().find("none.js"), std::string::npos);
}

} // namespace
