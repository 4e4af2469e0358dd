/*
 * Tests icons loaded from this module's resources, image lists that remember each icon under its
 * resource name, and a report list view that prints images by those names and sizes its rows to
 * the images. The checks run through the handle functions and messages. SarnetImageListGetName and
 * SarnetListViewGetText turn list state into text that can be compared.
 */
#include "platform/comctl/CommCtrl.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "platform/user/Icons.h"

#include <gtest/gtest.h>

#include <string>

namespace {

HMODULE self() {
    return GetModuleHandleA(nullptr);
}

// The buffer starts zeroed, so a failed lookup gives an empty string.
std::u16string nameOf(HIMAGELIST list, int index) {
    WCHAR name[16] = {};
    SarnetImageListGetName(list, index, name, 16);
    return name;
}

} // namespace

TEST(Icons, LoadIconFindsTheGroupAndSharesTheIcon) {
    const HICON ascending = LoadIconW(self(), MAKEINTRESOURCEW(201));
    ASSERT_NE(ascending, nullptr);
    // Each load of one id returns the same handle, and the "#201" string form names the same
    // resource as integer id 201.
    EXPECT_EQ(LoadIconW(self(), MAKEINTRESOURCEW(201)), ascending);
    EXPECT_EQ(LoadIconA(self(), "#201"), ascending);
    EXPECT_NE(LoadIconW(self(), MAKEINTRESOURCEW(241)), nullptr);
    EXPECT_TRUE(DestroyIcon(ascending));
    // DestroyIcon succeeds on a shared icon, yet a later load still returns the same handle.
    EXPECT_EQ(LoadIconW(self(), MAKEINTRESOURCEW(201)), ascending); // shared icons stay

    struct Case {
        HMODULE module;
        WORD id;
    };
    // Both an id that this module lacks and a null module must fail and set an error code.
    for (const Case c : {Case{self(), 999}, Case{nullptr, 201}}) {
        // Clearing the error first means a nonzero code can only come from the failed load.
        SetLastError(0);
        EXPECT_EQ(LoadIconW(c.module, MAKEINTRESOURCEW(c.id)), nullptr);
        EXPECT_NE(GetLastError(), 0u);
    }
    // DestroyIcon rejects a value that LoadIcon never returned.
    EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(std::uintptr_t{0x55})));
}

TEST(ImageLists, IconsAppendAndReplaceImagesByName) {
    const HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK, 1, 1);
    ASSERT_NE(list, nullptr);
    const HICON first = LoadIconW(self(), MAKEINTRESOURCEW(201));
    const HICON second = LoadIconW(self(), MAKEINTRESOURCEW(220));
    // Index -1 appends and returns the new index, here 0, then 1.
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, first), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, second), 1);
    EXPECT_EQ(ImageList_AddIcon(list, first), 2);
    EXPECT_EQ(ImageList_ReplaceIcon(list, 2, second), 2);
    // Index 3 equals the count, so it is out of range and the count stays 3.
    EXPECT_EQ(ImageList_ReplaceIcon(list, 3, second), -1);
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, nullptr), -1);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    EXPECT_EQ(nameOf(list, 0), u"#201");
    // Slot 2 was appended with #201, then replaced in place with #220.
    EXPECT_EQ(nameOf(list, 2), u"#220");
    // An index past the end reports a name length of 0.
    EXPECT_EQ(SarnetImageListGetName(list, 3, nullptr, 0), 0);

    EXPECT_TRUE(ImageList_Remove(list, 0));
    // Removing slot 0 shifts the old slot 1 (#220) down to 0.
    EXPECT_EQ(nameOf(list, 0), u"#220");
    EXPECT_FALSE(ImageList_Remove(list, 5));
    // -1 removes every image.
    EXPECT_TRUE(ImageList_Remove(list, -1));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_TRUE(ImageList_Destroy(list));
    // The second destroy fails, and a destroyed list reports 0 images.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
}

TEST(ImageLists, SettingTheSizeEmptiesTheList) {
    const HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK, 1, 1);
    ImageList_AddIcon(list, LoadIconW(self(), MAKEINTRESOURCEW(201)));
    // A new size drops all images, leaving 0.
    EXPECT_TRUE(ImageList_SetIconSize(list, 30, 30));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    int cx = 0;
    int cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 30);
    EXPECT_EQ(cy, 30);
    EXPECT_FALSE(ImageList_SetIconSize(list, 0, 30));
    EXPECT_FALSE(ImageList_GetIconSize(list, nullptr, &cy));
    EXPECT_EQ(ImageList_Create(0, 16, ILC_MASK, 1, 1), nullptr);
    ImageList_Destroy(list);
}

TEST(ImageLists, ListViewShowsImagesByNameAndSizesRowsByThem) {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_LISTVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&init));
    const HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_VISIBLE | LVS_REPORT, 0, 0, 200,
                                      20 + 62, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    const HIMAGELIST images = ImageList_Create(16, 16, ILC_MASK, 1, 1);
    ImageList_AddIcon(images, LoadIconW(self(), MAKEINTRESOURCEW(201)));
    ImageList_AddIcon(images, LoadIconW(self(), MAKEINTRESOURCEW(241)));
    // The return is the previously set list, 0 since none was set.
    EXPECT_EQ(SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)),
              0);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT | LVCF_IMAGE;
    std::u16string caption = u"State";
    column.pszText = caption.data();
    column.cx = 80;
    column.fmt = LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT | LVCFMT_COL_HAS_IMAGES;
    column.iImage = 0;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    // The second column keeps the same caption and width but takes no image.
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    std::u16string text = u"done";
    item.pszText = text.data();
    item.iImage = 1;
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    item.iItem = 1;
    item.mask = LVIF_TEXT;
    // This row gives no image, so it shows image 0 (#201).
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)); // image 0
    item.iItem = 0;
    item.iSubItem = 1;
    item.mask = LVIF_IMAGE;
    // Sets sub-item 1 of row 0 to image 1; it shows only once the extended style is on.
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));

    WCHAR buffer[256] = {};
    SarnetListViewGetText(list, buffer, 256);
    // Sub-item images show only with LVS_EX_SUBITEMIMAGES.
    EXPECT_EQ(std::u16string(buffer),
              u"  State [#201] | State\n  [#241] done | \n  [#201] done | \n");
    // A mask of 0 applies the given extended styles as a whole.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_SUBITEMIMAGES);
    SarnetListViewGetText(list, buffer, 256);
    EXPECT_EQ(std::u16string(buffer),
              u"  State [#201] | State\n  [#241] done | [#241]\n  [#201] done | \n");

    // With 17-pixel rows, 62 / 17 = 3 rows fit.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 62 / 17);
    ImageList_SetIconSize(images, 30, 30);
    // The rows grow to hold 30-pixel images, so only 2 fit in 62 pixels.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 2);
    DestroyWindow(list);
    ImageList_Destroy(images);
}
