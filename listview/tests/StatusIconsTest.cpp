/*
 * Tests the status-icon image list that the list-view fixture sets up: which images it loads and
 * in what order, the cell markup that picks an image, font changes that can switch to larger
 * images, and teardown. Every test works through the fixture's `list`, `parent`, `table` and
 * `icons` members and its `image`, `cell` and `imageName` helpers. A test that needs columns
 * creates them first with `headers`.
 */
#include "ListViewFixture.h"

#include "platform/user/Gdi.h"

using gavelin::test::ListViewFixture;

using StatusIcons = ListViewFixture;

TEST_F(StatusIcons, ImagesFollowTheFixedOrder) {
    // These are the 31 expected names in order, each written as "#" followed by the number. Index
    // 0 and index 3 both expect 209, so that image must appear twice in the list.
    const int expected[] = {209, 201, 202, 209, 211, 212, 213, 214, 215, 216, 217,
                            219, 218, 240, 222, 221, 220, 225, 224, 223, 243, 244,
                            242, 241, 245, 246, 249, 250, 254, 256, 253};
    ASSERT_EQ(ImageList_GetImageCount(icons->ImageList()), 31);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(
            imageName(i), u"#" +
                              [](int n) {
                                  // std::to_string gives narrow text, so the lambda widens each
                                  // ASCII digit. For example, 209 becomes u"209", and the expected
                                  // name becomes u"#209".
                                  const std::string s = std::to_string(n);
                                  return std::u16string(s.begin(), s.end());
                              }(expected[i]))
            << i;
    EXPECT_EQ(icons->BaseImageCount(), 4);
    int cx = 0;
    int cy = 0;
    ImageList_GetIconSize(icons->ImageList(), &cx, &cy);
    EXPECT_EQ(cx, 16);
    // The same image list must also be set as the list's small-image list, so the test compares
    // the two handles.
    EXPECT_EQ(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0),
              reinterpret_cast<LRESULT>(icons->ImageList()));
}

TEST_F(StatusIcons, MarkupSetsTheImageAndTheTextAfterIt) {
    headers(2);
    struct Case {
        const char16_t* text;
        bool markup;
        int image;
        const char16_t* shown;
    };
    // Each case gives the text passed to ApplyCellMarkup, whether it counts as markup, and the
    // image and cell text expected afterwards. Matching is case-sensitive. Lower-case "star" is
    // still markup but falls back to image 3, just like "XYZ". A lower-case tag or a leading space
    // is not markup at all.
    const Case cases[] = {
        {u"<ICON TYPE=STAR>", true, 5, u"before"},
        {u"<ICON TYPE=ONLINE>on disk", true, 16, u"on disk"},
        {u"<ICON TYPE=PENDING>2 jobs", true, 20, u"2 jobs"},
        {u"<ICON TYPE=XYZ>", true, 3, u"before"},
        {u"<ICON TYPE=star>", true, 3, u"before"},
        {u"<ICON TYPE=THICKSLICE>", true, 30, u"before"},
        {u"<ICON TYPE=FLAG>a>b", true, 4, u"a>b"},
        // Without ">" the keyword runs to the end and the whole text shows.
        {u"<ICON TYPE=STAR", true, 5, u"<ICON TYPE=STAR"},
        {u"<ICON TYPE=", true, 3, u"<ICON TYPE="},
        {u"<icon type=STAR>", false, 0, u"before"},
        {u"<ICON TYPE", false, 0, u"before"},
        {u" <ICON TYPE=STAR>", false, 0, u"before"},
    };
    table->AddItem(1);
    for (const auto& c : cases) {
        for (int column = 0; column < 2; ++column) {
            // Each case and column starts from the text "before" and image 0. An expected "before"
            // therefore means no text was written, and an expected 0 means no image was set.
            table->ReplaceItemByKey(1, column, u"before");
            LVITEMW reset{};
            reset.mask = LVIF_IMAGE;
            reset.iSubItem = column;
            reset.iImage = 0;
            SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&reset));
            EXPECT_EQ(icons->ApplyCellMarkup(list, 0, column, c.text), c.markup);
            EXPECT_EQ(image(0, column), c.image) << column;
            EXPECT_EQ(cell(0, column), std::u16string(c.shown)) << column;
        }
    }
}

TEST_F(StatusIcons, MarkupWorksThroughReplaceButNotInsideAnAppendedText) {
    headers(1);
    table->AddItem(1); // column 0 appends (property 3)
    table->ReplaceItemByKey(1, 0, u"<ICON TYPE=STAR>");
    EXPECT_EQ(image(0, 0), 5);
    EXPECT_EQ(cell(0, 0), u"");
    table->SetItemByKey(1, 0, u"<ICON TYPE=SIGNED>ok"); // the empty cell: markup stays first
    EXPECT_EQ(image(0, 0), 8);
    EXPECT_EQ(cell(0, 0), u"ok");
    // The cell now holds text, so this markup is appended after ", " as literal text. The image
    // stays 8.
    table->SetItemByKey(1, 0, u"<ICON TYPE=FAILED>");
    EXPECT_EQ(image(0, 0), 8);
    EXPECT_EQ(cell(0, 0), u"ok, <ICON TYPE=FAILED>");
}

TEST_F(StatusIcons, SetFontChangesTheFontAndMaySwitchToLargeImages) {
    icons->SetFont(list, parent, 16, 0, 0);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
    EXPECT_EQ(font, icons->Font());
    int cx = 0;
    int cy = 0;
    ImageList_GetIconSize(icons->ImageList(), &cx, &cy);
    EXPECT_EQ(cx, 16);
    // With a last argument of 1, the list gets 30-by-30 icons but keeps the same 31 images in the
    // same order. The font from the first call has already been deleted, so DeleteObject on it
    // fails.
    icons->SetFont(list, parent, 20, 0, 1);
    EXPECT_FALSE(DeleteObject(font)); // the earlier font is gone
    ImageList_GetIconSize(icons->ImageList(), &cx, &cy);
    EXPECT_EQ(cx, 30);
    EXPECT_EQ(cy, 30);
    EXPECT_EQ(ImageList_GetImageCount(icons->ImageList()), 31);
    EXPECT_EQ(icons->BaseImageCount(), 4);
    EXPECT_EQ(imageName(5), u"#212");
    icons->SetFont(list, parent, 20, 0, 0); // the images stay large
    ImageList_GetIconSize(icons->ImageList(), &cx, &cy);
    EXPECT_EQ(cx, 30);
    EXPECT_EQ(ImageList_GetImageCount(icons->ImageList()), 31);
    // A last argument of 2 also keeps all 31 images.
    icons->SetFont(list, parent, 20, 0, 2);
    EXPECT_EQ(ImageList_GetImageCount(icons->ImageList()), 31);
}

// Destroy clears the handle and destroys the list. Afterwards the old handle reports 0 images and
// a second ImageList_Destroy on it fails. The final Destroy call runs with the handle already
// null.
TEST_F(StatusIcons, TheImageListGoesOnce) {
    const HIMAGELIST images = icons->ImageList();
    icons->Destroy();
    EXPECT_EQ(icons->ImageList(), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 0);
    EXPECT_FALSE(ImageList_Destroy(images));
    icons->Destroy();
}
