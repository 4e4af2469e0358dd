/*
 * Tests MessageBoxA and MessageBoxW. A handler installed through MessageBoxHandler::install, or a
 * C callback set with SarnetSetMessageBoxHandler, receives every box with its texts as UTF-8, and
 * its answer becomes the return value. The fixture's handler records each box under a mutex,
 * because boxes can come from several threads, and answers IDNO. With no handler, a box is printed
 * to stderr and its default button is chosen.
 */
#include "platform/user/MessageBox.h"
#include "platform/kernel/LastError.h"
#include "platform/user/MessageBoxHandler.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using sarnet::MessageBoxHandler;

namespace {

// One recorded box, including the thread the handler was called on.
struct Box {
    HWND owner;
    std::string caption;
    std::string text;
    UINT type;
    DWORD threadId;
};

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageBoxHandler::install(
            [this](HWND owner, const std::string& caption, const std::string& text, UINT type) {
                std::lock_guard lock(m_mutex);
                m_boxes.push_back(Box{owner, caption, text, type, GetCurrentThreadId()});
                return IDNO;
            });
    }
    void TearDown() override { MessageBoxHandler::install(nullptr); }

    // Returns a copy taken under the lock, so a test can read it while workers might still be
    // adding.
    std::vector<Box> boxes() {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }

private:
    std::mutex m_mutex;
    std::vector<Box> m_boxes;
};

} // namespace

TEST_F(MessageBoxTest, HandlerAnswersBoxesOfWorkerThreads) {
    int answers[3] = {};
    DWORD workers[3] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        // Each worker records its own id, so the handler's thread can be matched to a worker.
        threads.emplace_back([&, i] {
            workers[i] = GetCurrentThreadId();
            answers[i] = MessageBoxA(nullptr, "Critical Error - could not initialize!", "ERROR",
                                     MB_OK | MB_ICONERROR);
        });
    }
    for (auto& t : threads)
        t.join();
    const auto seen = boxes();
    ASSERT_EQ(seen.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(answers[i], IDNO);
    for (const auto& box : seen) {
        EXPECT_EQ(box.caption, "ERROR");
        EXPECT_EQ(box.text, "Critical Error - could not initialize!");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(box.owner, nullptr);
        // The handler runs on the thread that called MessageBoxA. The check only requires it to be
        // one of the three workers, since their boxes may arrive in any order.
        EXPECT_TRUE(box.threadId == workers[0] || box.threadId == workers[1] ||
                    box.threadId == workers[2]);
    }
}

TEST_F(MessageBoxTest, TextsReachTheHandlerAsUtf8) {
    // A null caption is replaced with "Error". The ANSI text is converted to UTF-8 before the
    // handler sees it, and the UTF-16 texts of the second call are converted the same way.
    MessageBoxA(nullptr, "Gr\xFC\xDF \x80", nullptr, MB_YESNO);
    MessageBoxW(nullptr, u"\u00FC \U0001F600", u"Titel", MB_OK);
    const auto seen = boxes();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC");
    EXPECT_EQ(seen[0].caption, "Error"); // no caption given
    EXPECT_EQ(seen[1].text, "\xC3\xBC \xF0\x9F\x98\x80");
    EXPECT_EQ(seen[1].caption, "Titel");
}

TEST_F(MessageBoxTest, BadArgumentsShowNothing) {
    SetLastError(0);
    // A style rejected with ERROR_INVALID_MSGBOX_STYLE returns 0, as does an owner that is no
    // window. In both cases the handler is never called.
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", 0x0F), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
    EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(0x4444), "x", "y", MB_OK), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(boxes().empty());
}

namespace {
// The C handler gets back the context pointer that was set with it, alongside the caption and
// text.
int CALLBACK answerRetry(void* context, HWND, const char* caption, const char* text, UINT) {
    *static_cast<std::string*>(context) = std::string(caption) + "|" + text;
    return IDRETRY;
}
} // namespace

TEST(MessageBox, CHandlerGetsItsContext) {
    std::string seen;
    SarnetSetMessageBoxHandler(answerRetry, &seen);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_RETRYCANCEL), IDRETRY);
    SarnetSetMessageBoxHandler(nullptr, nullptr);
    EXPECT_EQ(seen, "c|t");
}

TEST(MessageBox, WithoutHandlerPrintsAndTakesTheDefaultButton) {
    struct Case {
        UINT type;
        int answer;
    };
    // The default button is the first unless MB_DEFBUTTONn names another. For example, OK/Cancel
    // with DEFBUTTON2 gives IDCANCEL, and Cancel/Try/Continue with DEFBUTTON3 gives IDCONTINUE.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << c.type;
        // Without a handler the box is written to stderr as "caption: text" and a newline.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "caption: text\n");
    }
}
