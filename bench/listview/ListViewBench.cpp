// The list view at worklist scale: importing 10,000 and 100,000 rows of 8 columns from a script
// array, sorting 100,000 rows by a text and by a numeric column, and 100,000 cell merges by key.
// Prints the best time of three runs and the ratio of the 100,000-row figure to the 10,000-row one:
// n log n growth gives about 12, a quadratic one 100.
#include "ScriptArray.h"

#include "listview/CGavelinSort.h"
#include "listview/CGavelinTable.h"
#include "listview/CStatusIcons.h"
#include "platform/kernel/Module.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>

using gavelin::test::Element;
using gavelin::test::ScriptArray;

namespace {

constexpr int kColumns = 8;

std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A list window with the table, sort and icons of a list view, and eight columns.
struct Bench {
    Bench() {
        const INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&init);
        list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_VISIBLE | LVS_REPORT, 0, 0, 800, 600,
                               nullptr, nullptr, nullptr, nullptr);
        icons = std::make_unique<CStatusIcons>(GetModuleHandleA(nullptr));
        icons->Create(list);
        table = std::make_unique<CGavelinTable>(*icons);
        table->Attach(list);
        sort = std::make_unique<CGavelinSort>(*table);
        for (int c = 0; c < kColumns; ++c)
            table->SetHeader(c, u"column " + wide(std::to_string(c)), 80);
        table->SetColumnProperty(2, kNumericReplace);
        table->SetColumnProperty(3, kReplace);
    }
    ~Bench() { DestroyWindow(list); }

    HWND list = nullptr;
    std::unique_ptr<CStatusIcons> icons;
    std::unique_ptr<CGavelinTable> table;
    std::unique_ptr<CGavelinSort> sort;
};

// Rows of a worklist: a key, then a patient name, a number, a date, states and a description.
ScriptArray* worklist(int rows) {
    std::mt19937 random(static_cast<unsigned>(rows));
    std::vector<Element> elements;
    elements.reserve(static_cast<std::size_t>(rows) * (kColumns + 1));
    for (int r = 0; r < rows; ++r) {
        elements.emplace_back(LONG{r});
        elements.emplace_back(wide("Patient " + std::to_string(random() % 5000)));
        elements.emplace_back(wide(std::to_string(random() % 100000)));
        elements.emplace_back(LONG(static_cast<LONG>(random() % 1000)));
        elements.emplace_back(wide("2026-" + std::to_string(1 + random() % 12) + "-" +
                                   std::to_string(1 + random() % 28)));
        elements.emplace_back(std::u16string(u"CT"));
        elements.emplace_back(wide("Series " + std::to_string(random() % 40)));
        elements.emplace_back(std::u16string(u"<ICON TYPE=ONLINE>"));
        elements.emplace_back(wide("Description " + std::to_string(r)));
    }
    return ScriptArray::create(std::move(elements));
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double insert = 0;
    double textSort = 0;
    double numericSort = 0;
    double merges = 0;
};

Figures measure(int rows) {
    Bench bench;
    ScriptArray* array = worklist(rows);
    Figures f;
    f.insert = seconds([&] { bench.table->InsertTable(array, kColumns); });
    array->Release();
    f.textSort = seconds([&] { bench.sort->SetSortCol(1); });
    f.numericSort = seconds([&] { bench.sort->SetSortCol(2); });
    std::mt19937 random(11);
    std::vector<std::pair<LONG, std::u16string>> calls;
    for (int i = 0; i < rows; ++i)
        calls.emplace_back(static_cast<LONG>(random() % static_cast<unsigned>(rows)),
                           wide(std::to_string(i)));
    f.merges = seconds([&] {
        for (const auto& [key, value] : calls)
            bench.table->SetItemByKey(key, 3, value);
    });
    return f;
}

void print(const char* what, double small, double large) {
    std::printf("%-34s %10.3f s %10.3f s %8.1f\n", what, small, large,
                small > 0 ? large / small : 0.0);
}

// The best of a few runs: the machine's other work only ever adds time.
Figures best(int rows) {
    Figures f = measure(rows);
    for (int run = 1; run < 3; ++run) {
        const Figures next = measure(rows);
        f.insert = std::min(f.insert, next.insert);
        f.textSort = std::min(f.textSort, next.textSort);
        f.numericSort = std::min(f.numericSort, next.numericSort);
        f.merges = std::min(f.merges, next.merges);
    }
    return f;
}

} // namespace

int main() {
    const Figures small = best(10000);
    const Figures large = best(100000);
    std::printf("%-34s %12s %12s %8s\n", "list view (8 columns)", "10,000 rows", "100,000 rows",
                "ratio");
    print("InsertTable", small.insert, large.insert);
    print("ReSort, text column", small.textSort, large.textSort);
    print("ReSort, numeric column", small.numericSort, large.numericSort);
    print("SetItemByKey, one call per row", small.merges, large.merges);
    std::printf("goal: each ratio 12 or less\n");
    return 0;
}
