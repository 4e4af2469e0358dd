/*
 * Keeps the column setup and moves row and cell text between callers and the list view window,
 * which alone holds rows and cells. Rows are found by the key stored as each item's lParam, so
 * every by-key method starts with FindRowByKey and does nothing when the key is absent. Cell
 * writes go first to the status icons, which may take the text as markup, and otherwise become
 * plain text through SetCellText. InsertTable clears the rows, reads a script array's length and
 * hands off to ImportRows, which adds new rows or merges values into rows whose key already
 * exists.
 */
#include "listview/CGavelinTable.h"

#include <algorithm>

using sarnet::com::BString;
using sarnet::com::ComPtr;

namespace {

// Cell writes keep at most 1023 characters, one fewer than this buffer size.
constexpr std::size_t kCellBuffer = 1024;      // SetItemByKey and ReplaceItemByKey
// Reads and merged import texts keep at most 4095 characters; ReadCell asks the list for 4096 to
// leave room for the terminator.
constexpr std::size_t kImportCellChars = 4095; // GetItemByKey and InsertTable merges
constexpr DWORD kExtendedStyle = LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES;

// An owned VARIANT, cleared when it goes.
class VariantValue {
public:
    // The constructor and destructor pair VariantInit with VariantClear, so a string or interface
    // that a read leaves in the value is released on every return path.
    VariantValue() { VariantInit(&m_value); }
    ~VariantValue() { VariantClear(&m_value); }
    VariantValue(const VariantValue&) = delete;
    VariantValue& operator=(const VariantValue&) = delete;
    VARIANT* get() { return &m_value; }

private:
    VARIANT m_value;
};

// Reads the array's property `id` with no arguments, such as `length` or an element named by its
// index.
HRESULT readProperty(IDispatchEx* array, DISPID id, VARIANT* value) {
    DISPPARAMS none{};
    return array->InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, value, nullptr, nullptr);
}

// The 32-bit integer of a value that is not a string; 0 when it has none.
LONG integerOf(const VARIANT& value) {
    // VT_I4 is returned directly. Any other type, such as a double or bool, goes through
    // VariantChangeType, and a failed conversion gives 0.
    if (value.vt == VT_I4)
        return value.lVal;
    VARIANT converted;
    VariantInit(&converted);
    const LONG result =
        SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_I4)) ? converted.lVal : 0;
    VariantClear(&converted);
    return result;
}

// Uses the BSTR's stored length, so embedded nulls are kept here; callers cut them with UpToNull
// where needed. A null BSTR gives an empty string.
std::u16string stringOf(const VARIANT& value) {
    return value.bstrVal != nullptr ? std::u16string(value.bstrVal, SysStringLen(value.bstrVal))
                                    : std::u16string();
}

} // namespace

HRESULT CGavelinTable::SetHeader(LONG position, const std::u16string& text, LONG width) {
    std::u16string caption = text;
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = caption.data();
    column.iSubItem = position;
    // The list inserts at `position`, or at the end when `position` is past the last column.
    SendMessageW(m_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(position),
                 reinterpret_cast<LPARAM>(&column));
    // A new highest position gives a fresh table: earlier settings are gone.
    if (position >= 0 && position >= m_columnCount) {
        // Widened to 64 bits so that position LONG_MAX does not overflow. For example, headers set
        // at 0, 1 and 2 in that order each clear the properties, but setting 1 again afterwards
        // keeps them.
        m_columnCount = std::int64_t{position} + 1;
        m_properties.clear();
    }
    return S_OK;
}

HRESULT CGavelinTable::ClearHeader() {
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    // Always deletes column 0 while a column 0 exists. The break stops the loop if the list
    // refuses a delete, which would otherwise repeat forever.
    while (SendMessageW(m_list, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)) != FALSE) {
        if (SendMessageW(m_list, LVM_DELETECOLUMN, 0, 0) == FALSE)
            break;
    }
    m_properties.clear();
    m_columnCount = 0;
    return S_OK;
}

HRESULT CGavelinTable::GetHeaderWidth(LONG index, LONG* width) const {
    if (width == nullptr)
        return E_POINTER;
    LVCOLUMNW column{};
    // Any one LVCF_ flag will do: the call only has to fail for a missing column. A missing column
    // reports a width of 100.
    column.mask = LVCF_WIDTH;
    *width = SendMessageW(m_list, LVM_GETCOLUMNW, static_cast<WPARAM>(index),
                          reinterpret_cast<LPARAM>(&column)) != FALSE
                 ? column.cx
                 : 100;
    return S_OK;
}

HRESULT CGavelinTable::SetColumnProperty(LONG column, LONG property) {
    // Columns outside the headers set so far are ignored without an error.
    if (column < 0 || column >= m_columnCount)
        return S_OK;
    // kAppend is the default, so its entry is removed. The map then holds only columns that differ
    // from appending.
    if (property == kAppend)
        m_properties.erase(column);
    else
        m_properties[column] = property;
    return S_OK;
}

HRESULT CGavelinTable::AddBadCol(LONG column) {
    // Columns past the 20th are dropped without an error. Duplicates are kept.
    if (m_badColumns.size() < kMaxBadColumns)
        m_badColumns.push_back(column);
    return S_OK;
}

HRESULT CGavelinTable::ClearBadCols() {
    m_badColumns.clear();
    return S_OK;
}

HRESULT CGavelinTable::PutSeparator(BSTR separator) {
    // A separator of 16 or more code units is ignored, and the previous one stays. A null BSTR
    // sets an empty separator.
    if (SysStringLen(separator) < 16)
        m_texts.separator = separator != nullptr ? std::u16string(separator) : std::u16string();
    return S_OK;
}

HRESULT CGavelinTable::SetYesNoStr(BSTR yes, BSTR no) {
    m_texts.yes = yes != nullptr ? std::u16string(yes) : std::u16string();
    m_texts.no = no != nullptr ? std::u16string(no) : std::u16string();
    return S_OK;
}

HRESULT CGavelinTable::AddItem(LONG key, bool update) {
    // Keys stay unique: adding an existing key is a no-op and does not advance the insert
    // position.
    if (FindRowByKey(key) >= 0)
        return S_OK;
    WCHAR empty[1] = {0};
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // New rows go in at a running position that only ClearTable resets, so rows keep the order
    // they were added in.
    item.iItem = m_insertPosition;
    item.pszText = empty;
    item.lParam = key;
    SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // Repaints the row added just before this one; AddItemNoUpdate skips this step.
    if (update && m_insertPosition > 0)
        SendMessageW(m_list, LVM_UPDATE, static_cast<WPARAM>(m_insertPosition - 1), 0);
    ++m_insertPosition;
    return S_OK;
}

HRESULT CGavelinTable::ClearTable() {
    m_insertPosition = 0;
    ResetRows();
    return S_OK;
}

HRESULT CGavelinTable::GetCount(LONG* count) const {
    if (count == nullptr)
        return E_POINTER;
    *count = static_cast<LONG>(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0));
    return S_OK;
}

HRESULT CGavelinTable::GetKey(LONG index, LONG* key) const {
    if (key == nullptr)
        return E_POINTER;
    *key = -1;
    // Any index outside the rows leaves the key at -1.
    if (index < 0 || index >= static_cast<LONG>(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0)))
        return S_OK;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    if (SendMessageW(m_list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != FALSE)
        *key = static_cast<LONG>(item.lParam);
    return S_OK;
}

HRESULT CGavelinTable::GetItemByKey(LONG key, LONG column, BSTR* text) const {
    if (text == nullptr)
        return E_FAIL;
    const int row = FindRowByKey(key);
    std::u16string cell;
    // A missing key or an unreadable cell leaves *text unchanged and still returns S_OK.
    if (row < 0 || !ReadCell(row, column, kImportCellChars, cell))
        return S_OK;
    *text = SysAllocStringLen(cell.data(), static_cast<UINT>(cell.size()));
    return S_OK;
}

HRESULT CGavelinTable::SetItemByKey(LONG key, LONG column, const std::u16string& value) {
    const int row = FindRowByKey(key);
    if (row < 0)
        return S_OK;
    std::u16string present;
    // The present text is read up to 1023 characters and merged with the new value under the
    // column's property and the yes/no and separator texts.
    ReadCell(row, column, kCellBuffer - 1, present);
    const std::u16string merged =
        MergeCellText(present, UpToNull(value), PropertyOf(column), m_texts);
    if (!m_icons.ApplyCellMarkup(m_list, row, column, merged))
        SetCellText(row, column, merged);
    return S_OK;
}

HRESULT CGavelinTable::ReplaceItemByKey(LONG key, LONG column, const std::u16string& value) {
    const int row = FindRowByKey(key);
    if (row < 0)
        return S_OK;
    std::u16string text = UpToNull(value);
    // Replaces the cell without merging, cut at the first null and then to 1023 characters.
    if (text.size() > kCellBuffer - 1)
        text.resize(kCellBuffer - 1);
    if (!m_icons.ApplyCellMarkup(m_list, row, column, text))
        SetCellText(row, column, text);
    return S_OK;
}

HRESULT CGavelinTable::InsertTable(IUnknown* table, LONG) {
    // The rows are cleared before anything is checked, so a failed import leaves the list empty.
    // The column count is then read from the window itself; the `columns` argument is not used.
    ResetRows();
    const int columns = ListColumnCount();
    if (table == nullptr)
        return E_POINTER;
    ComPtr<IDispatchEx> array;
    HRESULT hr = table->QueryInterface(IID_IDispatchEx, array.putVoid());
    if (FAILED(hr))
        return hr;
    DISPID lengthId = 0;
    BString lengthName(u"length");
    hr = array->GetDispID(lengthName.get(), fdexNameCaseSensitive, &lengthId);
    if (FAILED(hr))
        return hr;
    VariantValue length;
    hr = readProperty(array.get(), lengthId, length.get());
    if (SUCCEEDED(hr))
        hr = VariantChangeType(length.get(), length.get(), 0, VT_I4);
    if (FAILED(hr))
        return hr;
    return ImportRows(array.get(), length.get()->lVal, columns);
}

// Rows follow each other in the array: a key, then one value per list column and bad column.
HRESULT CGavelinTable::ImportRows(IDispatchEx* array, LONG length, int columns) {
    // Each row is a key followed by `width` values. For example, with 2 list columns and 1 bad
    // column, width is 3 and a row takes 4 elements. A length of 10 then gives 2 rows, and the
    // last 2 elements are never read.
    const LONG width = columns + static_cast<LONG>(m_badColumns.size());
    const LONG rows = length / (width + 1);
    LONG next = 0;  // element index, running on across rows
    int newRow = 0; // where the next new row goes
    // Reads element `next` into `value`; S_FALSE when the array has no such element.
    const auto readElement = [&](VARIANT* value) -> HRESULT {
        BString name;
        // Elements are named by their decimal index. `next` advances even when the read fails, so
        // later reads stay aligned with the row layout.
        HRESULT hr = VarBstrFromI4(next++, 0, 0, name.put());
        if (FAILED(hr))
            return hr;
        DISPID id = 0;
        // Any result other than S_OK, including S_FALSE for an unknown name, is treated as a
        // missing element rather than an error.
        if (array->GetDispID(name.get(), fdexNameCaseSensitive, &id) != S_OK)
            return S_FALSE;
        return readProperty(array, id, value);
    };
    for (LONG r = 0; r < rows; ++r) {
        if (next == length)
            return S_OK;
        VariantValue keyValue;
        HRESULT hr = readElement(keyValue.get());
        if (FAILED(hr))
            return hr;
        LONG key = 0;
        // A missing key element leaves the key 0. A string key uses its leading integer, so
        // "42abc" gives 42.
        if (hr == S_OK)
            key = keyValue.get()->vt == VT_BSTR ? LeadingInteger(stringOf(*keyValue.get()))
                                                : integerOf(*keyValue.get());
        const int existing = FindRowByKey(key);
        int inserted = -1; // the new row's position as the list reports it
        int column = 0;
        for (LONG k = 0; k < width; ++k) {
            if (next == length)
                return S_OK;
            VariantValue value;
            hr = readElement(value.get());
            if (FAILED(hr))
                return hr;
            // Missing elements and elements whose index within the row is a bad column are skipped
            // without advancing `column`. Later values then move left to fill the gap.
            if (hr == S_FALSE ||
                std::find(m_badColumns.begin(), m_badColumns.end(), k) != m_badColumns.end())
                continue;
            const VARIANT& v = *value.get();
            const bool isString = v.vt == VT_BSTR;
            // Strings are cut at the first null. Other values are written as their 32-bit integer.
            const std::u16string text = isString ? UpToNull(stringOf(v)) : FormatLong(integerOf(v));
            if (existing < 0) {
                // The first kept value creates the row and its key. Later values fill sub-items
                // only if that insertion succeeded.
                if (column == 0) {
                    std::u16string copy = text;
                    LVITEMW item{};
                    item.mask = LVIF_TEXT | LVIF_PARAM;
                    item.iItem = newRow;
                    item.pszText = copy.data();
                    item.lParam = key;
                    inserted = static_cast<int>(
                        SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
                } else if (inserted >= 0) {
                    SetCellText(inserted, column, text);
                }
            } else {
                std::u16string present;
                ReadCell(existing, column, kImportCellChars, present);
                if (isString) {
                    // An equal string is left as is. A different one is appended after the
                    // separator and cut to 4095 characters, for example "a" and "b" with ", " give
                    // "a, b".
                    if (present != text) {
                        std::u16string merged = present + m_texts.separator + text;
                        if (merged.size() > kImportCellChars)
                            merged.resize(kImportCellChars);
                        SetCellText(existing, column, merged);
                    }
                } else {
                    // Numbers are added to the leading integer of the cell text. The unsigned cast
                    // makes the sum wrap modulo 2^32 instead of overflowing a signed value.
                    const auto sum =
                        static_cast<LONG>(static_cast<std::uint32_t>(LeadingInteger(present)) +
                                          static_cast<std::uint32_t>(integerOf(v)));
                    SetCellText(existing, column, FormatLong(sum));
                }
            }
            ++column;
        }
        // The next new row goes right after the one just inserted. Rows that only merge into
        // existing ones leave the position unchanged.
        if (inserted >= 0)
            newRow = inserted + 1;
    }
    return S_OK;
}

LONG CGavelinTable::PropertyOf(LONG column) const {
    const auto found = m_properties.find(column);
    return found != m_properties.end() ? found->second : kAppend;
}

int CGavelinTable::FindRowByKey(LONG key) const {
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = key;
    // A start of -1 searches from the first row, so with duplicate keys the lowest position is
    // found.
    return static_cast<int>(SendMessageW(m_list, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(&find)));
}

int CGavelinTable::ListColumnCount() const {
    int count = 0;
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    // Counts columns by probing positions 0, 1, 2 and so on until the list reports one as missing.
    while (SendMessageW(m_list, LVM_GETCOLUMNW, static_cast<WPARAM>(count),
                        reinterpret_cast<LPARAM>(&column)) != FALSE)
        ++count;
    return count;
}

void CGavelinTable::ResetRows() {
    SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0);
    // A mask of 0 applies to every extended style, so the list ends up with exactly full-row
    // select and sub-item images.
    SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, kExtendedStyle);
}

bool CGavelinTable::ReadCell(int row, LONG column, std::size_t maxChars,
                             std::u16string& text) const {
    // The shared buffer only grows. Its size of maxChars + 1 cuts any longer text to maxChars
    // characters.
    if (m_readBuffer.size() < maxChars + 1)
        m_readBuffer.resize(maxChars + 1);
    m_readBuffer[0] = u'\0';
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = m_readBuffer.data();
    item.cchTextMax = static_cast<int>(maxChars + 1);
    if (SendMessageW(m_list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) == FALSE) {
        text.clear();
        return false;
    }
    text.assign(m_readBuffer.data());
    return true;
}

void CGavelinTable::SetCellText(int row, LONG column, const std::u16string& text) const {
    // The list takes a non-const text pointer, so the text is copied into a string the list can
    // point at.
    std::u16string copy = text;
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = copy.data();
    SendMessageW(m_list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
}
