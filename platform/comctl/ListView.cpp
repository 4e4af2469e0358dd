/*
 * Holds a list view's columns and items, keeping rows as owned pointers so that the Item pointers
 * in the value index and in m_focus stay valid while rows are inserted, deleted or sorted. Each
 * item caches its row number in position; insertions and deletions away from the end and sorts
 * only mark that cache stale, and renumber rebuilds it lazily when findParam or focusedItem need a
 * row. sort compares the generation before and after calling the application's comparison to
 * notice that the comparison changed the list.
 */
#include "platform/comctl/ListView.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace sarnet {
namespace {

// Folds only the ASCII letters A to Z; other characters compare as they are.
char16_t fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Compares the first length characters; callers check beforehand that both strings are at least
// that long.
bool sameText(const std::u16string& a, const std::u16string& b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// Bottom-up merge sort: stable, n log n comparisons, and safe whatever the comparison answers.
template <typename Compare>
void mergeSort(std::vector<std::size_t>& order, Compare compare) {
    // order holds item indices; each pass merges pairs of sorted runs of length width into merged.
    const std::size_t n = order.size();
    std::vector<std::size_t> merged(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t low = 0; low < n; low += 2 * width) {
            const std::size_t mid = std::min(low + width, n);
            const std::size_t high = std::min(low + 2 * width, n);
            std::size_t i = low;
            std::size_t j = mid;
            std::size_t out = low;
            // Takes from the right run only when the comparison says left is greater, so equal
            // items keep their order.
            while (i < mid && j < high)
                merged[out++] = compare(order[i], order[j]) > 0 ? order[j++] : order[i++];
            while (i < mid)
                merged[out++] = order[i++];
            while (j < high)
                merged[out++] = order[j++];
        }
        // Every slot is written during the pass, so swapping makes the merged result the next
        // pass's input with no copy.
        order.swap(merged);
    }
}

} // namespace

const ListView::Column* ListView::column(int index) const {
    if (index < 0 || index >= columnCount())
        return nullptr;
    return &m_columns[static_cast<std::size_t>(index)];
}

ListView::Column* ListView::column(int index) {
    // Reuses the const lookup, so both overloads share one bounds check.
    return const_cast<Column*>(std::as_const(*this).column(index));
}

// Negative indices insert at the front and indices past the end append, so the returned index can
// differ from the one asked for.
int ListView::insertColumn(int index, Column column) {
    index = std::clamp(index, 0, columnCount());
    m_columns.insert(m_columns.begin() + index, std::move(column));
    // The cells of later columns move along with their columns.
    for (auto& item : m_items) {
        if (static_cast<std::size_t>(index) < item->cells.size())
            item->cells.insert(item->cells.begin() + index, Cell{});
    }
    return index;
}

bool ListView::deleteColumn(int index) {
    if (index < 0 || index >= columnCount())
        return false;
    m_columns.erase(m_columns.begin() + index);
    for (auto& item : m_items) {
        if (static_cast<std::size_t>(index) < item->cells.size())
            item->cells.erase(item->cells.begin() + index);
    }
    return true;
}

const ListView::Item* ListView::item(int index) const {
    if (index < 0 || index >= itemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

ListView::Item* ListView::item(int index) {
    return const_cast<Item*>(std::as_const(*this).item(index));
}

// The new item is indexed by its value and, if inserted already focused, becomes the focus holder.
int ListView::insertItem(int index, Item item) {
    index = std::clamp(index, 0, itemCount());
    auto owned = std::make_unique<Item>(std::move(item));
    Item* raw = owned.get();
    // Correct for the new item; only an insertion before the end shifts later rows and needs
    // renumbering.
    raw->position = static_cast<std::size_t>(index);
    if (index != itemCount())
        m_positionsStale = true;
    m_items.insert(m_items.begin() + index, std::move(owned));
    indexAdd(raw);
    if ((raw->state & LVIS_FOCUSED) != 0)
        m_focus = raw;
    ++m_generation;
    return index;
}

// Drops the item from the value index and clears the focus pointer before the owning pointer is
// erased, so neither keeps a pointer to the freed item.
bool ListView::deleteItem(int index) {
    if (index < 0 || index >= itemCount())
        return false;
    indexRemove(m_items[static_cast<std::size_t>(index)].get());
    if (m_focus == m_items[static_cast<std::size_t>(index)].get())
        m_focus = nullptr;
    m_items.erase(m_items.begin() + index);
    // Deleting the last row shifts nothing, so the cached positions stay valid.
    if (index != itemCount())
        m_positionsStale = true;
    ++m_generation;
    return true;
}

// Also scrolls back to the top and clears the stale flag, as no positions remain.
void ListView::deleteAll() {
    m_items.clear();
    m_byParam.clear();
    m_focus = nullptr;
    m_positionsStale = false;
    topIndex = 0;
    ++m_generation;
}

// Cell 0 exists for any existing item even with no columns; a subitem inside the columns but
// beyond the item's stored cells reads as a shared empty cell.
const ListView::Cell* ListView::cell(int item, int subItem) const {
    static const Cell empty;
    const Item* it = this->item(item);
    if (it == nullptr || subItem < 0 || (subItem > 0 && subItem >= columnCount()))
        return nullptr;
    const auto index = static_cast<std::size_t>(subItem);
    return index < it->cells.size() ? &it->cells[index] : &empty;
}

// Unlike cell, grows the item's cell vector so that the returned cell is stored: asking for
// subitem 3 of an item with one cell leaves it with four.
ListView::Cell* ListView::mutableCell(int item, int subItem) {
    Item* it = this->item(item);
    if (it == nullptr || subItem < 0 || (subItem > 0 && subItem >= columnCount()))
        return nullptr;
    const auto index = static_cast<std::size_t>(subItem);
    if (index >= it->cells.size())
        it->cells.resize(index + 1);
    return &it->cells[index];
}

// The item moves between index buckets only when its value actually changes.
bool ListView::setParam(int item, LPARAM param) {
    Item* it = this->item(item);
    if (it == nullptr)
        return false;
    if (it->param != param) {
        indexRemove(it);
        it->param = param;
        indexAdd(it);
    }
    return true;
}

// Only items with the value are examined, through the index. Example: the value at rows 2 and 7
// and start 5 gives 7; start 7 gives -1, or 2 with wrap.
int ListView::findParam(LPARAM param, int start, bool wrap) const {
    const auto found = m_byParam.find(param);
    if (found == m_byParam.end())
        return -1;
    // Rows are compared by position, which must be current first.
    renumber();
    // A start of -1, or any lower value, searches from row 0.
    const auto after = static_cast<std::size_t>(std::max(start + 1, 0));
    std::size_t best = std::numeric_limits<std::size_t>::max();
    std::size_t lowest = best;
    for (const Item* item : found->second) {
        lowest = std::min(lowest, item->position);
        if (item->position >= after)
            best = std::min(best, item->position);
    }
    // With wrap, falls back to the lowest row with the value, which may be start itself.
    if (best == std::numeric_limits<std::size_t>::max())
        best = wrap ? lowest : best;
    return best == std::numeric_limits<std::size_t>::max() ? -1 : static_cast<int>(best);
}

// Only cell 0 of each row is compared.
int ListView::findText(const std::u16string& text, int start, bool partial, bool wrap) const {
    const int n = itemCount();
    const int first = std::max(start + 1, 0);
    // With wrap every row is visited once, start last: 5 rows from start 3 visits 4, 0, 1, 2, 3.
    // Without it, rows after start only; a start past the end visits none.
    const int steps = wrap ? n : n - first;
    for (int step = 0; step < steps; ++step) {
        // The max guards the modulus against an empty list.
        const int index = (first + step) % std::max(n, 1);
        const Cell* c = cell(index, 0);
        const std::u16string& candidate = c->text;
        if (partial ? candidate.size() >= text.size() && sameText(candidate, text, text.size())
                    : candidate.size() == text.size() && sameText(candidate, text, text.size()))
            return index;
    }
    return -1;
}

// A missing comparison fails; fewer than two items is already sorted.
bool ListView::sort(PFNLVCOMPARE compare, LPARAM context) {
    const std::size_t n = m_items.size();
    if (compare == nullptr)
        return false;
    if (n < 2)
        return true;
    // The comparison is given values copied beforehand and positions in order, so it never reads
    // through m_items while the order is being worked out.
    std::vector<LPARAM> params(n);
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        params[i] = m_items[i]->param;
        order[i] = i;
    }
    // If the comparison inserts, deletes or sorts through the list, the generation moves and the
    // new order is thrown away.
    const std::uint64_t generation = m_generation;
    mergeSort(order,
              [&](std::size_t a, std::size_t b) { return compare(params[a], params[b], context); });
    // Also catches a change of size, should the generation happen to match.
    if (generation != m_generation || m_items.size() != n)
        return false;
    std::vector<std::unique_ptr<Item>> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = std::move(m_items[order[i]]);
    m_items.swap(sorted);
    // Rows moved, so positions are recomputed when next needed.
    m_positionsStale = true;
    ++m_generation;
    return true;
}

// Bits outside mask keep their old value: old 0x3, mask 0x1, state 0 gives 0x2.
UINT ListView::setState(int item, UINT mask, UINT state) {
    Item* it = this->item(item);
    if (it == nullptr)
        return 0;
    const UINT old = it->state;
    it->state = (old & ~mask) | (state & mask);
    // Gaining the focus takes over the focus pointer; losing it clears the pointer only if this
    // item held it, leaving any clearing of the previous holder to the caller.
    if ((it->state & LVIS_FOCUSED) != 0 && (old & LVIS_FOCUSED) == 0)
        m_focus = it;
    else if ((it->state & LVIS_FOCUSED) == 0 && m_focus == it)
        m_focus = nullptr;
    return old;
}

// Returns -1 if the pointed-to item has since lost the focus bit.
int ListView::focusedItem() const {
    if (m_focus == nullptr || (m_focus->state & LVIS_FOCUSED) == 0)
        return -1;
    renumber();
    return static_cast<int>(m_focus->position);
}

int ListView::selectedCount() const {
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](const auto& item) {
        return (item->state & LVIS_SELECTED) != 0;
    }));
}

// Flags with neither LVNI_FOCUSED nor LVNI_SELECTED require no bits, so the next row after start
// is returned.
int ListView::nextItem(int start, UINT flags) const {
    UINT wanted = 0;
    if ((flags & LVNI_FOCUSED) != 0)
        wanted |= LVIS_FOCUSED;
    if ((flags & LVNI_SELECTED) != 0)
        wanted |= LVIS_SELECTED;
    // A start of -1 or lower begins at row 0.
    for (int i = std::max(start + 1, 0); i < itemCount(); ++i) {
        if ((m_items[static_cast<std::size_t>(i)]->state & wanted) == wanted)
            return i;
    }
    return -1;
}

// Const because positions are a cache; m_positionsStale is mutable for the same reason.
void ListView::renumber() const {
    if (!m_positionsStale)
        return;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->position = i;
    m_positionsStale = false;
}

// Items sharing a value share one bucket.
void ListView::indexAdd(Item* item) {
    m_byParam[item->param].push_back(item);
}

// Removes just this item; a bucket left empty is erased so that findParam's lookup fails fast for
// values no longer present.
void ListView::indexRemove(Item* item) {
    const auto found = m_byParam.find(item->param);
    if (found == m_byParam.end())
        return;
    std::erase(found->second, item);
    if (found->second.empty())
        m_byParam.erase(found);
}

} // namespace sarnet
