/*
 * Builds one image list of small icons from the module's icon resources and gives it to a list
 * view, then turns cell texts such as "<ICON TYPE=STAR>done" into an image index plus the text to
 * show. LoadStatusIcons appends four leading icons, records that count, then appends one icon per
 * keyword, so image numbers depend on that fixed order. ImageOfKeyword maps a keyword to its image
 * from the recorded count, and ApplyCellMarkup uses it to set a cell. SetFont replaces the list's
 * font and, at resolution 1 or 2, rebuilds the images at the large size.
 */
#include "listview/CStatusIcons.h"

#include "platform/kernel/Resource.h"
#include "platform/user/Gdi.h"
#include "platform/user/Icons.h"

namespace {

// kMarkupLength must equal the character count of this prefix (11), because ApplyCellMarkup
// compares and skips exactly that many characters.
constexpr const char16_t* kMarkup = u"<ICON TYPE=";
constexpr std::size_t kMarkupLength = 11;

// The icon resources of the first four images, then of the keywords in table order.
constexpr WORD kLeadingIcons[] = {209, 201, 202, 209};
// Entry k must be the icon of m_keywords[k]; there are 27 entries, the same number as the keyword
// array.
constexpr WORD kKeywordIcons[] = {211, 212, 213, 214, 215, 216, 217, 219, 218,
                                  240, 222, 221, 220, 225, 224, 223, 243, 244,
                                  242, 241, 245, 246, 249, 250, 254, 256, 253};

} // namespace

CStatusIcons::CStatusIcons(HINSTANCE module)
    : m_module(module), m_keywords{u"FLAG",      u"STAR",        u"PREPARED",       u"REPORTED",
                                   u"SIGNED",    u"UNKNOWN",     u"DICTATED",       u"WRITTEN",
                                   u"VALIDATED", u"NEW",         u"ONLINENOT",      u"ONLINEPARTLY",
                                   u"ONLINE",    u"ARCHIVENOT",  u"ARCHIVEPARTLY",  u"ARCHIVE",
                                   u"PENDING",   u"PROCESSING",  u"FAILED",         u"SUCCESS",
                                   u"CANCELLED", u"PRIORITYLOW", u"PRIORITYMEDIUM", u"PRIORITYHIGH",
                                   u"VOLUME",    u"THINSLICE",   u"THICKSLICE"} {}

CStatusIcons::~CStatusIcons() {
    Destroy();
    if (m_font != nullptr)
        DeleteObject(m_font);
}

void CStatusIcons::Create(HWND list) {
    // The image list is made only once; later calls reuse it and only hand it to the list again.
    if (m_images == nullptr) {
        m_images = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                    ILC_MASK, 1, 1);
        LoadStatusIcons();
    }
    // Sent on every call, so a list window created later gets the same images.
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_images));
}

void CStatusIcons::Destroy() {
    if (m_images == nullptr)
        return;
    ImageList_Remove(m_images, -1);
    ImageList_Destroy(m_images);
    m_images = nullptr;
}

void CStatusIcons::LoadStatusIcons() {
    // An index of -1 makes ImageList_ReplaceIcon append the icon, so images get consecutive
    // numbers in load order.
    const auto add = [this](WORD id) {
        ImageList_ReplaceIcon(m_images, -1, LoadIconW(m_module, MAKEINTRESOURCEW(id)));
    };
    for (const WORD id : kLeadingIcons)
        add(id);
    // Taken after the leading icons, so on an empty list it is 4 and keyword k becomes image 4 +
    // k.
    m_baseImageCount = ImageList_GetImageCount(m_images);
    for (const WORD id : kKeywordIcons)
        add(id);
}

int CStatusIcons::ImageOfKeyword(const std::u16string& keyword) const {
    for (std::size_t k = 0; k < m_keywords.size(); ++k) {
        if (m_keywords[k] == keyword)
            return m_baseImageCount + static_cast<int>(k);
    }
    // For an unknown keyword this gives the last leading image, 3 with four leading icons; before
    // any icons are loaded it is -1.
    return m_baseImageCount - 1;
}

bool CStatusIcons::ApplyCellMarkup(HWND list, int row, int column,
                                   const std::u16string& text) const {
    // The comparison is case-sensitive, and texts shorter than the prefix are never markup.
    if (text.size() < kMarkupLength || text.compare(0, kMarkupLength, kMarkup) != 0)
        return false;
    const std::size_t close = text.find(u'>', kMarkupLength);
    std::u16string keyword;
    std::u16string display;
    if (close == std::u16string::npos) {
        // Without ">" the keyword runs to the end and the whole text is shown.
        keyword = text.substr(kMarkupLength);
        display = text;
    } else {
        // For "<ICON TYPE=STAR>done", close is 15, so the keyword is substr(11, 4) = "STAR" and
        // "done" is shown.
        keyword = text.substr(kMarkupLength, close - kMarkupLength);
        display = text.substr(close + 1);
    }
    LVITEMW item{};
    // With an empty display text only the image is set, and the cell keeps the text it had.
    item.mask = display.empty() ? LVIF_IMAGE : LVIF_TEXT | LVIF_IMAGE;
    item.iItem = row;
    item.iSubItem = column;
    // The pointer refers to the local string, which stays alive through the synchronous
    // SendMessageW.
    item.pszText = display.data();
    item.iImage = ImageOfKeyword(keyword);
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return true;
}

void CStatusIcons::SetFont(HWND list, HWND control, LONG height, LONG width,
                           LONG resolutionSizeId) {
    const HFONT font =
        CreateFontW(height, width, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, u"Arial");
    // The old font is deleted only after the list has the new one, so the list never holds a
    // deleted font.
    const HFONT previous = m_font;
    m_font = font;
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (previous != nullptr)
        DeleteObject(previous);
    // ImageList_SetIconSize removes every image, so the icons are loaded again in the same order
    // and the list is given the image list again.
    if ((resolutionSizeId == 1 || resolutionSizeId == 2) && m_images != nullptr) {
        ImageList_SetIconSize(m_images, kLargeImageSize, kLargeImageSize);
        LoadStatusIcons();
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_images));
    }
    if (control != nullptr && IsWindow(control))
        RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
