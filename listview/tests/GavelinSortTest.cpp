/*
 * Checks CGavelinSort through ListViewFixture on a real list. The cases are case-folded text
 * order, images as tie-break, numeric columns, header state and images, disabled sorting, and
 * columns the list lacks. CompareCells is also checked directly. A final test requires that every
 * sort give the same order as std::stable_sort using CompareCells on the list's prior order.
 */
#include "ListViewFixture.h"

#include <algorithm>
#include <cstring>
#include <random>

using gavelin::test::ListViewFixture;
using gavelin::test::Row;

using GavelinSort = ListViewFixture;

namespace {

// Returns column c of each row, in list order.
std::vector<std::u16string> column(const std::vector<Row>& rows, std::size_t c) {
    std::vector<std::u16string> out;
    for (const auto& r : rows)
        out.push_back(r.cells[c]);
    return out;
}

} // namespace

TEST_F(GavelinSort, TextColumnsSortWithoutRegardToCase) {
    headers(1);
    addRows({{1, {u"b"}}, {2, {u"A"}}, {3, {u"c"}}});
    sort->SetSortCol(0);
    EXPECT_EQ(column(rows(), 0), (std::vector<std::u16string>{u"A", u"b", u"c"}));
    sort->SetSortDir(1);
    EXPECT_EQ(column(rows(), 0), (std::vector<std::u16string>{u"c", u"b", u"A"}));
}

TEST_F(GavelinSort, EqualTextsOrderByImage) {
    headers(2);
    addRows({{1, {u"x", u"<ICON TYPE=STAR>"}},
             {2, {u"X", u"<ICON TYPE=SIGNED>"}},
             {3, {u"q", u"<ICON TYPE=FLAG>"}}});
    // Column 1's texts are empty: the images decide, highest first when ascending.
    sort->SetSortCol(1);
    // With keyword k at image 4 + k, SIGNED is 8, STAR is 5 and FLAG is 4. Ascending puts the
    // higher image first, which gives keys 2, 1, 3.
    EXPECT_EQ(keys(), (std::vector<LONG>{2, 1, 3}));
    sort->SetSortDir(1);
    EXPECT_EQ(keys(), (std::vector<LONG>{3, 1, 2}));
}

TEST_F(GavelinSort, NumericColumnsCompareAsNumbers) {
    headers(1);
    addRows({{1, {u"10"}}, {2, {u"9"}}, {3, {u"100"}}});
    struct Case {
        LONG property;
        std::vector<LONG> order;
    };
    // The numeric properties (6 and 7) order 9, 10, 100. The text properties, including kSum,
    // compare characters, so "10" < "100" < "9" gives keys 1, 3, 2.
    for (const Case& c : {Case{kNumericReplace, {2, 1, 3}}, Case{kNumericSum, {2, 1, 3}},
                          Case{kAppend, {1, 3, 2}}, Case{kSum, {1, 3, 2}}}) {
        table->SetColumnProperty(0, c.property);
        sort->SetSortCol(0);
        EXPECT_EQ(keys(), c.order) << c.property;
    }
}

TEST_F(GavelinSort, CellComparisonIsExact) {
    SortContext text;
    SortContext numeric;
    numeric.numeric = true;
    SortContext descending = numeric;
    descending.ascending = false;
    SortContext disabled;
    disabled.disabled = true;
    struct Case {
        const char16_t* t1;
        int i1;
        const char16_t* t2;
        int i2;
        const SortContext* context;
        int expected;
    };
    // Text results are differences of the first differing characters after folding A-Z only; "ab"
    // vs "abc" gives 0 - 'c'. Equal texts give -1 when the first image is higher. Numeric results
    // are differences cut toward zero and clamped to 32 bits; for example, 1.5 - 1.2 gives 0, and
    // "x" reads as 0 against -3, giving 3. Descending negates the result, and disabled gives 0.
    const Case cases[] = {
        {u"abc", 0, u"ABD", 0, &text, 'c' - 'd'},
        {u"ab", 0, u"abc", 0, &text, -'c'},
        {u"[", 0, u"a", 0, &text, '[' - 'a'}, // only A-Z fold
        {u"\u00c4", 0, u"\u00e4", 0, &text, 0xC4 - 0xE4},
        {u"Same", 7, u"same", 5, &text, -1},
        {u"1.5", 0, u"1.2", 0, &numeric, 0},
        {u"2.5", 0, u"1.2", 0, &numeric, 1},
        {u"x", 0, u"-3", 0, &numeric, 3},
        {u"1e10", 0, u"-1e10", 0, &numeric, 2147483647},
        {u"-1e10", 0, u"1e10", 0, &numeric, -2147483647 - 1},
        {u"nan", 0, u"1", 0, &numeric, 0},
        {u"10", 0, u"7", 0, &descending, -3},
        {u"a", 0, u"b", 0, &disabled, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGavelinSort::CompareCells(c.t1, c.i1, c.t2, c.i2, *c.context), c.expected)
            << std::string(c.t1, c.t1 + std::char_traits<char16_t>::length(c.t1));
}

TEST_F(GavelinSort, NumbersLessThanOneApartKeepTheirOrder) {
    headers(1);
    table->SetColumnProperty(0, kNumericReplace);
    addRows({{1, {u"1.5"}}, {2, {u"abc"}}, {3, {u"1.2"}}, {4, {u"3"}}});
    sort->SetSortCol(0);
    // 1.5 and 1.2 compare equal, so key 1 stays before key 3 in both directions. "abc" reads as 0
    // and is smallest.
    EXPECT_EQ(keys(), (std::vector<LONG>{2, 1, 3, 4}));
    sort->SetSortDir(1);
    EXPECT_EQ(keys(), (std::vector<LONG>{4, 1, 3, 2}));
}

TEST_F(GavelinSort, HeaderClicksTurnTheDirectionAndMoveTheImage) {
    headers(2);
    addRows({{1, {u"a", u"2"}}, {2, {u"b", u"1"}}});
    struct Case {
        LONG column;
        LONG direction;
        std::vector<LONG> order;
    };
    // Clicking the sorted column again flips the direction. Clicking another column starts
    // ascending (0) and orders "a" before "b".
    const Case cases[] = {{1, 0, {2, 1}}, {1, 1, {1, 2}}, {1, 0, {2, 1}}, {0, 0, {1, 2}}};
    for (const auto& c : cases) {
        sort->OnColumnHeaderClick(c.column);
        LONG column = 0;
        LONG direction = 0;
        sort->GetSortCol(&column);
        sort->GetSortDir(&direction);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(direction, c.direction);
        EXPECT_EQ(keys(), c.order);
        for (int i = 0; i < 2; ++i) {
            LVCOLUMNW header{};
            header.mask = LVCF_FMT | LVCF_IMAGE;
            SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&header));
            EXPECT_EQ(header.fmt, i == c.column ? 0x9800 : LVCFMT_LEFT);
            if (i == c.column) {
                // Image 1 is shown for ascending and image 2 for descending, matching
                // kAscendingImage and kDescendingImage.
                EXPECT_EQ(header.iImage, c.direction == 0 ? 1 : 2);
            }
        }
    }
    EXPECT_EQ(sort->GetSortCol(nullptr), E_POINTER);
    EXPECT_EQ(sort->GetSortDir(nullptr), E_POINTER);
    // Any nonzero direction reads back as 1.
    sort->SetSortDir(5);
    LONG direction = 0;
    sort->GetSortDir(&direction);
    EXPECT_EQ(direction, 1);
}

TEST_F(GavelinSort, DisabledSortingLeavesRowsAndHeadersButFollowsTheState) {
    headers(1);
    addRows({{1, {u"b"}}, {2, {u"a"}}, {3, {u"c"}}});
    sort->SetSortCol(0);
    EXPECT_EQ(keys(), (std::vector<LONG>{2, 1, 3}));
    // After DisableSort, clicks and SetSortDir still change the stored direction (click to 1, set
    // to 0, click to 1), but rows and header images stay as they were.
    sort->DisableSort();
    sort->OnColumnHeaderClick(0);
    sort->SetSortDir(0);
    sort->OnColumnHeaderClick(0);
    EXPECT_EQ(keys(), (std::vector<LONG>{2, 1, 3}));
    LONG direction = 0;
    sort->GetSortDir(&direction);
    EXPECT_EQ(direction, 1);
    LVCOLUMNW header{};
    header.mask = LVCF_IMAGE;
    SendMessageW(list, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(header.iImage, 1); // still the ascending image of the last enabled sort
}

TEST_F(GavelinSort, ColumnsTheListLacksLeaveTheOrder) {
    addRows({{1, {u"b"}}, {2, {u"a"}}}); // no headers at all
    // The sort column is -1 before any SetSortCol, and column 3 is beyond the one header, so
    // neither changes the order.
    sort->SetSortDir(0);                 // sort column -1
    EXPECT_EQ(keys(), (std::vector<LONG>{1, 2}));
    headers(1);
    table->ReplaceItemByKey(1, 0, u"b");
    table->ReplaceItemByKey(2, 0, u"a");
    sort->SetSortCol(3);
    EXPECT_EQ(keys(), (std::vector<LONG>{1, 2}));
    sort->SetSortCol(0);
    EXPECT_EQ(keys(), (std::vector<LONG>{2, 1}));
}

TEST_F(GavelinSort, SortingGivesTheOrderOfAStableSortByTheComparison) {
    headers(1);
    // The fixed seed makes the 300 random rows the same on every run.
    std::mt19937 random(7);
    std::vector<Row> added;
    const char16_t* words[] = {u"alpha", u"Alpha", u"beta", u"10", u"9.5", u"", u"gamma"};
    const char* keywords[] = {"STAR", "FLAG", "SIGNED"};
    struct Expected {
        LONG key;
        std::u16string text;
        int image;
    };
    std::vector<Expected> expected;
    for (LONG key = 0; key < 300; ++key) {
        const std::u16string word = words[random() % 7];
        const char* keyword = keywords[random() % 3];
        std::u16string markup =
            u"<ICON TYPE=" + std::u16string(keyword, keyword + std::strlen(keyword)) + u">" + word;
        table->AddItem(key);
        table->ReplaceItemByKey(key, 0, markup);
        // The expected image is read back from the list after the markup is applied.
        expected.push_back({key, word, image(static_cast<int>(key), 0)});
    }
    for (const bool numeric : {false, true}) {
        for (const LONG direction : {0, 1}) {
            table->SetColumnProperty(0, numeric ? kNumericReplace : kAppend);
            SortContext context;
            context.numeric = numeric;
            context.ascending = direction == 0;
            // The list's order before this sort, then the reference stable sort of it.
            std::vector<Expected> reference;
            for (const LONG key : keys())
                reference.push_back(*std::find_if(expected.begin(), expected.end(),
                                                  [&](const Expected& e) { return e.key == key; }));
            // A stable reference means rows that compare equal must keep the order the previous
            // pass left. The four passes therefore build on one another.
            std::stable_sort(reference.begin(), reference.end(), [&](const auto& a, const auto& b) {
                return CGavelinSort::CompareCells(a.text, a.image, b.text, b.image, context) < 0;
            });
            // The direction is set before the column, so the sort started by SetSortCol uses it.
            sort->SetSortDir(direction);
            sort->SetSortCol(0);
            std::vector<LONG> want;
            for (const auto& e : reference)
                want.push_back(e.key);
            EXPECT_EQ(keys(), want) << numeric << direction;
        }
    }
}
