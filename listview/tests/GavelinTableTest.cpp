/*
 * Checks CGavelinTable through ListViewFixture and ScriptArray objects built from element lists.
 * The cases cover key uniqueness and the insertion position, the column property table that
 * SetHeader rebuilds, reads by index and key, and merges by column property. They also cover the
 * separator limit, cutting to 1023 characters, bad columns, and how InsertTable reads rows,
 * converts values and reports failures.
 */
#include "ListViewFixture.h"
#include "ScriptArray.h"

using gavelin::test::Absent;
using gavelin::test::Element;
using gavelin::test::ListViewFixture;
using gavelin::test::Row;
using gavelin::test::ScriptArray;
using sarnet::com::BString;
using sarnet::com::ComPtr;

using GavelinTable = ListViewFixture;

namespace {

// Wraps the created ScriptArray in a ComPtr, which takes it through put.
ComPtr<ScriptArray> array(std::vector<Element> elements) {
    ComPtr<ScriptArray> out;
    *out.put() = ScriptArray::create(std::move(elements));
    return out;
}

} // namespace

TEST_F(GavelinTable, AddItemKeepsKeysUniqueAndInsertsAtItsPosition) {
    headers(1);
    table->AddItem(5);
    // A duplicate key adds no row and does not move the insertion position.
    table->AddItem(5); // neither a row nor a step of the insertion position
    table->AddItem(6, false);
    EXPECT_EQ(keys(), (std::vector<LONG>{5, 6}));
    // InsertTable leaves the insertion position (2) as it was.
    auto three = array({LONG{9}, u"a", LONG{8}, u"b", LONG{7}, u"c"});
    ASSERT_EQ(table->InsertTable(three.get(), 0), S_OK);
    table->AddItem(1);
    // The keys 9, 8, 7 replace the rows. Position 2 is left from the two earlier AddItem calls, so
    // key 1 lands at index 2.
    EXPECT_EQ(keys(), (std::vector<LONG>{9, 8, 1, 7}));
    auto one = array({LONG{9}, u"a"});
    // InsertTable first empties the list, so only key 9 remains.
    ASSERT_EQ(table->InsertTable(one.get(), 0), S_OK);
    table->AddItem(2); // position 3, past the end: appended
    EXPECT_EQ(keys(), (std::vector<LONG>{9, 2}));
    table->ClearTable();
    EXPECT_EQ(extendedStyle(), static_cast<DWORD>(0x22));
    table->AddItem(3);
    table->AddItem(4);
    EXPECT_EQ(keys(), (std::vector<LONG>{3, 4}));
}

TEST_F(GavelinTable, HeadersRebuildThePropertyTableWhenTheyRaiseTheColumnCount) {
    ASSERT_EQ(table->SetHeader(0, u"first", 80), S_OK);
    table->SetColumnProperty(0, kSum);
    // SetColumnProperty is read back through PropertyOf.
    EXPECT_EQ(table->PropertyOf(0), kSum);
    table->SetHeader(0, u"again", 30); // not beyond the count: the table stays
    EXPECT_EQ(table->PropertyOf(0), kSum);
    table->SetHeader(2, u"third", 40);
    // A header beyond the column count rebuilds the property table, which resets column 0 to
    // kAppend.
    EXPECT_EQ(table->PropertyOf(0), kAppend);
    table->SetColumnProperty(3, kSum); // outside the table: ignored
    // A column outside the table reads as kAppend.
    EXPECT_EQ(table->PropertyOf(3), kAppend);
    LONG width = 0;
    EXPECT_EQ(table->GetHeaderWidth(0, &width), S_OK);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(table->GetHeaderWidth(2, &width), S_OK);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(table->GetHeaderWidth(3, &width), S_OK);
    // A header that does not exist reports width 100 with S_OK.
    EXPECT_EQ(width, 100);
    EXPECT_EQ(table->GetHeaderWidth(0, nullptr), E_POINTER);
    EXPECT_EQ(table->SetHeader(-1, u"x", 10), S_OK);
    table->ClearHeader();
    EXPECT_EQ(table->GetHeaderWidth(0, &width), S_OK);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(table->PropertyOf(0), kAppend);
}

// A header at any position is a column: the list puts it after its last column, and the
// property table reaches that position.
TEST_F(GavelinTable, HeadersFarOutStillCountAsColumns) {
    // The range runs up to the largest LONG. With the list empty, each header becomes column 0,
    // which is why its width is 25.
    for (const LONG position : {LONG{1023}, LONG{1024}, LONG{5000}, LONG{0x7FFFFFFF}}) {
        SCOPED_TRACE(position);
        table->ClearHeader();
        table->ClearTable();
        EXPECT_EQ(table->SetHeader(position, u"far", 25), S_OK);
        LONG width = 0;
        table->GetHeaderWidth(0, &width);
        EXPECT_EQ(width, 25);
        table->SetColumnProperty(0, kSum);
        table->SetColumnProperty(position, kReplace);
        addRows({{1, {u"3"}}});
        table->SetItemByKey(1, 0, u"4");
        // Column 0 merges as a sum (3 + 4 = 7), while the far position reads back kReplace, so the
        // table covers both.
        EXPECT_EQ(cell(0, 0), u"7");
        EXPECT_EQ(table->PropertyOf(position), kReplace);
        // Only a higher position rebuilds the table.
        table->SetHeader(position - 1, u"near", 25);
        EXPECT_EQ(table->PropertyOf(0), kSum);
    }
}

TEST_F(GavelinTable, ReadsByIndexAndKeyWithTheirErrorResults) {
    headers(2);
    addRows({{10, {u"ten", u"x"}}, {20, {u"twenty"}}});
    struct Case {
        LONG index;
        LONG key;
    };
    // Indices outside the rows (-1 and 2) return S_OK with key -1.
    for (const Case c : {Case{0, 10}, Case{1, 20}, Case{-1, -1}, Case{2, -1}}) {
        LONG key = 99;
        EXPECT_EQ(table->GetKey(c.index, &key), S_OK);
        EXPECT_EQ(key, c.key) << c.index;
    }
    EXPECT_EQ(table->GetKey(0, nullptr), E_POINTER);
    LONG count = 0;
    EXPECT_EQ(table->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(table->GetCount(nullptr), E_POINTER);

    BString text;
    EXPECT_EQ(table->GetItemByKey(10, 1, text.put()), S_OK);
    EXPECT_EQ(text.str(), u"x");
    // A null out-pointer here gives E_FAIL, not the E_POINTER the other reads return.
    EXPECT_EQ(table->GetItemByKey(10, 0, nullptr), E_FAIL);
    // This sentinel pointer shows that a missing key or column returns S_OK without writing the
    // out-parameter.
    BSTR untouched = reinterpret_cast<BSTR>(std::uintptr_t{1});
    EXPECT_EQ(table->GetItemByKey(30, 0, &untouched), S_OK); // no such key
    EXPECT_EQ(table->GetItemByKey(10, 5, &untouched), S_OK); // no such column
    EXPECT_EQ(untouched, reinterpret_cast<BSTR>(std::uintptr_t{1}));
}

TEST_F(GavelinTable, SetItemByKeyMergesByTheColumnAndIgnoresUnknownKeys) {
    headers(3);
    table->SetColumnProperty(1, kSum);
    table->SetColumnProperty(2, kYesNo);
    table->AddItem(1);
    struct Case {
        LONG column;
        const char16_t* value;
        const char16_t* expected;
    };
    // Column 0 appends without removing repeats: "a", then "a, b", then "a, b, b". Column 1 sums 3
    // + 4 = 7. Column 2 gives "-" for 0, "yes" for 2, and then stays "yes".
    const Case cases[] = {{0, u"a", u"a"},   {0, u"b", u"a, b"}, {0, u"b", u"a, b, b"},
                          {1, u"3", u"3"},   {1, u"4", u"7"},    {2, u"0", u"-"},
                          {2, u"2", u"yes"}, {2, u"0", u"yes"}};
    for (const auto& c : cases) {
        EXPECT_EQ(table->SetItemByKey(1, c.column, c.value), S_OK);
        EXPECT_EQ(cell(0, c.column), std::u16string(c.expected)) << c.column;
    }
    // An unknown key returns S_OK and changes no cell.
    EXPECT_EQ(table->SetItemByKey(2, 0, u"z"), S_OK);
    EXPECT_EQ(cell(0, 0), u"a, b, b");
    BString yes(u"ja");
    BString no(u"nein");
    // The new yes and no texts apply to merges made afterwards.
    table->SetYesNoStr(yes.get(), no.get());
    table->AddItem(2);
    table->SetItemByKey(2, 2, u"0");
    EXPECT_EQ(cell(1, 2), u"nein");
    table->SetItemByKey(2, 2, u"1");
    EXPECT_EQ(cell(1, 2), u"ja");
}

TEST_F(GavelinTable, ColumnsOutsideThePropertyTableAppend) {
    table->AddItem(1); // no header yet: no property table
    table->SetItemByKey(1, 0, u"a");
    table->SetItemByKey(1, 0, u"b");
    // Without a property table, column 0 merges as kAppend.
    EXPECT_EQ(cell(0, 0), u"a, b");
    headers(1);
    table->ReplaceItemByKey(1, 0, u"x");
    // The list has no column 4, so the row stays exactly as it was.
    table->SetItemByKey(1, 4, u"c"); // a column the list lacks: nothing to set
    EXPECT_EQ(rows(), (std::vector<Row>{{1, {u"x"}}}));
}

TEST_F(GavelinTable, SeparatorTakesUpToFifteenCharacters) {
    headers(1);
    table->AddItem(1);
    struct Case {
        std::u16string separator;
        const char16_t* expected;
    };
    // A 16-character separator is not taken, so "; " stays and gives "a; b; c". Fifteen characters
    // are taken, giving the plus signs before "d". PutSeparator returns S_OK in both cases.
    const Case cases[] = {{u"; ", u"a; b"},
                          {std::u16string(16, u'-'), u"a; b; c"},
                          {std::u16string(15, u'+'), u"a; b; c+++++++++++++++d"}};
    const char16_t* values[] = {u"b", u"c", u"d"};
    table->SetItemByKey(1, 0, u"a");
    for (std::size_t i = 0; i < 3; ++i) {
        BString separator(cases[i].separator);
        EXPECT_EQ(table->PutSeparator(separator.get()), S_OK);
        table->SetItemByKey(1, 0, values[i]);
        EXPECT_EQ(cell(0, 0), std::u16string(cases[i].expected));
    }
}

TEST_F(GavelinTable, LongTextsAreCutToTheCell) {
    headers(1);
    table->AddItem(1);
    table->ReplaceItemByKey(1, 0, std::u16string(3000, u'r'));
    EXPECT_EQ(cell(0, 0).size(), 1023u);
    // 1023 + 2 + 4 = 1029 characters, cut back to 1023, so the appended text is lost and only r
    // characters remain.
    table->SetItemByKey(1, 0, u"more");
    EXPECT_EQ(cell(0, 0), std::u16string(1023, u'r'));
    // The text is cut at the embedded null character.
    table->ReplaceItemByKey(1, 0, std::u16string(u"cut\0here", 8));
    EXPECT_EQ(cell(0, 0), u"cut");
}

TEST_F(GavelinTable, BadColumnsAreHeldUpToTwenty) {
    // All 25 calls return S_OK, but the row layout below shows that only 20 bad columns are held.
    for (LONG i = 0; i < 25; ++i)
        EXPECT_EQ(table->AddBadCol(1), S_OK);
    headers(1);
    // One key, one list column and twenty bad ones (all position 1) per row.
    std::vector<Element> elements{LONG{4}, u"kept"};
    for (int i = 0; i < 20; ++i)
        elements.push_back(u"skipped");
    auto a = array(elements);
    ASSERT_EQ(table->InsertTable(a.get(), 0), S_OK);
    EXPECT_EQ(rows(), (std::vector<Row>{{4, {u"kept"}}}));
    table->ClearBadCols();
    ASSERT_EQ(table->InsertTable(a.get(), 0), S_OK);
    // Without bad columns each row is 2 elements. The ten rows after the first have "skipped" as
    // their key, which reads as 0. Their equal texts merge into a single "skipped".
    EXPECT_EQ(rows(), (std::vector<Row>{{4, {u"kept"}}, {0, {u"skipped"}}}));
}

TEST_F(GavelinTable, InsertTableFillsRowsFromTheArray) {
    struct Case {
        const char* name;
        std::vector<LONG> badColumns;
        std::vector<Element> elements;
        std::vector<Row> expected;
    };
    // The cases show that rows sharing a key add numbers (5 + 6 gives "11"), keep equal texts
    // single, and join different texts with the separator even when the first is empty. Text keys
    // are read as integers, elements that do not fill a whole row are ignored, and absent values
    // become 0 or "". A row with no values adds nothing, and true, 2.5 and 1e12 become "-1", "2"
    // and "0".
    const Case cases[] = {
        {"bad column",
         {1},
         {LONG{7}, u"a", u"skip", u"b", LONG{8}, u"c", u"x", u"d"},
         {{7, {u"a", u"b"}}, {8, {u"c", u"d"}}}},
        {"rows sharing a key merge",
         {},
         {LONG{7}, u"a", LONG{5}, LONG{7}, u"b", LONG{6}},
         {{7, {u"a, b", u"11"}}}},
        {"equal texts stay single",
         {},
         {LONG{7}, u"a", LONG{5}, LONG{7}, u"a", u"5"},
         {{7, {u"a", u"5"}}}},
        {"merge adds the separator to an empty cell",
         {},
         {LONG{7}, u"a", u"", LONG{7}, u"a", u"z"},
         {{7, {u"a", u", z"}}}},
        {"text key", {}, {u"12", LONG{5}, u"x"}, {{12, {u"5", u"x"}}}},
        {"trailing elements", {}, {LONG{1}, u"a", u"b", LONG{2}, u"c"}, {{1, {u"a", u"b"}}}},
        {"absent key and values",
         {},
         {Absent{}, u"a", Absent{}, LONG{3}, Absent{}, u"y"},
         {{0, {u"a", u""}}, {3, {u"y", u""}}}},
        {"row without values",
         {},
         {LONG{1}, Absent{}, Absent{}, LONG{2}, u"x", u"y"},
         {{2, {u"x", u"y"}}}},
        {"other value types",
         {},
         {7.0, true, 2.5, LONG{8}, u"<ICON TYPE=STAR>", 1e12},
         {{7, {u"-1", u"2"}}, {8, {u"<ICON TYPE=STAR>", u"0"}}}},
    };
    headers(2);
    for (const auto& c : cases) {
        table->ClearBadCols();
        for (const LONG bad : c.badColumns)
            table->AddBadCol(bad);
        auto a = array(c.elements);
        // The column argument differs (99 here, 0 elsewhere), while the row width follows the two
        // headers.
        EXPECT_EQ(table->InsertTable(a.get(), 99), S_OK) << c.name;
        EXPECT_EQ(rows(), c.expected) << c.name;
        EXPECT_EQ(extendedStyle(), static_cast<DWORD>(0x22));
    }
}

TEST_F(GavelinTable, InsertTableReadsOnlyWholeRows) {
    headers(2);
    auto a = array({LONG{1}, u"a", u"b", LONG{2}, u"c", u"d", LONG{3}, u"e"});
    // A length of 6 gives two whole rows of three elements, with exactly 6 reads; elements past
    // the length are never read.
    a->length = 6; // shorter than the elements
    ASSERT_EQ(table->InsertTable(a.get(), 0), S_OK);
    EXPECT_EQ(keys(), (std::vector<LONG>{1, 2}));
    EXPECT_EQ(a->reads, 6);
    // Two elements are less than one row of three, so the list is emptied and no row is added; a
    // negative length does the same.
    a->length = 2; // less than one row
    ASSERT_EQ(table->InsertTable(a.get(), 0), S_OK);
    EXPECT_TRUE(keys().empty());
    a->length = -5;
    ASSERT_EQ(table->InsertTable(a.get(), 0), S_OK);
    EXPECT_TRUE(keys().empty());
}

TEST_F(GavelinTable, InsertTablePassesFailuresOnAndKeepsWhatItInserted) {
    headers(1);
    table->AddItem(50);
    // The list is emptied before the null check, so key 50 is gone even though the call fails.
    EXPECT_EQ(table->InsertTable(nullptr, 0), E_POINTER);
    EXPECT_TRUE(keys().empty()); // emptied before anything was read

    table->AddItem(50);
    ComPtr<IUnknown> notAnArray;
    struct Plain final : sarnet::com::SingleInterfaceObject<IUnknown> {};
    *notAnArray.put() = new Plain;
    EXPECT_EQ(table->InsertTable(notAnArray.get(), 0), E_NOINTERFACE);
    EXPECT_TRUE(keys().empty());

    auto noLength = array({LONG{1}, u"a"});
    noLength->hasLength = false;
    // An array without a length property gives DISP_E_UNKNOWNNAME.
    EXPECT_EQ(table->InsertTable(noLength.get(), 0), DISP_E_UNKNOWNNAME);

    auto failing = array({LONG{1}, u"a", LONG{2}, u"b", LONG{3}, u"c"});
    // Element 3 is the second row's key, so the first row stays and E_FAIL is returned.
    failing->failingElement = 3;
    EXPECT_EQ(table->InsertTable(failing.get(), 0), E_FAIL);
    EXPECT_EQ(keys(), (std::vector<LONG>{1}));
}
