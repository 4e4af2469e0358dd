// The status images of a list: one image list filled in a fixed order from the module's icon
// resources, icon markup in cells ("<ICON TYPE=keyword>text"), and the list's font.
#pragma once

#include "platform/comctl/CommCtrl.h"

#include <array>
#include <string>

class CStatusIcons {
public:
    // Image 3 is shown for markup whose keyword is not in the table; keyword k is image 4 + k.
    static constexpr int kUnknownKeywordImage = 3;
    static constexpr int kAscendingImage = 1;
    static constexpr int kDescendingImage = 2;
    static constexpr int kLargeImageSize = 30;

    // Icons come from `module`'s icon resources.
    explicit CStatusIcons(HINSTANCE module);
    ~CStatusIcons();
    CStatusIcons(const CStatusIcons&) = delete;
    CStatusIcons& operator=(const CStatusIcons&) = delete;

    // Makes the image list at the small icon size, fills it and gives it to the list.
    void Create(HWND list);
    // Empties and destroys the image list; once only.
    void Destroy();
    // Appends the 31 images in their fixed order.
    void LoadStatusIcons();
    // Sets the cell's image (and text) when `text` is icon markup and returns true; otherwise
    // returns false and changes nothing.
    bool ApplyCellMarkup(HWND list, int row, int column, const std::u16string& text) const;
    // A new font for the list; resolution 1 or 2 switches the images to 30 x 30 for good.
    void SetFont(HWND list, HWND control, LONG height, LONG width, LONG resolutionSizeId);

    HIMAGELIST ImageList() const { return m_images; }
    int BaseImageCount() const { return m_baseImageCount; }
    HFONT Font() const { return m_font; }
    // The image of a keyword, as markup shows it.
    int ImageOfKeyword(const std::u16string& keyword) const;

private:
    HINSTANCE m_module;
    HIMAGELIST m_images = nullptr;
    int m_baseImageCount = 0;
    HFONT m_font = nullptr;
    std::array<std::u16string, 27> m_keywords;
};
