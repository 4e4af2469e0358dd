/*
 * Tests the per-thread error object: makeError builds one through the creation interface and
 * queries it for IErrorInfo, and description() copies its description out of a BSTR. The tests
 * check that the fields read back as set, and that GetErrorInfo hands over the thread's current
 * error and empties the slot. They also check that each thread keeps its own slot and that setting
 * null releases the slot's reference. The slot outlives a single test, so each test that sets an
 * error on the test thread takes or clears it before ending.
 */
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <thread>

using sarnet::com::ComPtr;

namespace {

// Failures are recorded with EXPECT, not ASSERT, because gtest's fatal assertions only work in
// functions returning void; on failure the returned pointer stays empty.
ComPtr<IErrorInfo> makeError(const char16_t* description) {
    ComPtr<ICreateErrorInfo> create;
    EXPECT_EQ(CreateErrorInfo(create.put()), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(description));
    create->SetSource(const_cast<LPOLESTR>(u"Tavira.WebClientInstall"));
    create->SetGUID(IID_IDispatch);
    create->SetHelpContext(17);
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(create.as(info), S_OK);
    return info;
}

std::u16string description(IErrorInfo* info) {
    BSTR text = nullptr;
    EXPECT_EQ(info->GetDescription(&text), S_OK);
    // SysStringLen reads the length stored with the BSTR, so embedded nulls are kept; a null BSTR
    // becomes an empty string.
    std::u16string result(text ? text : u"", SysStringLen(text));
    SysFreeString(text);
    return result;
}

TEST(ErrorInfoTest, ObjectKeepsWhatWasSet) {
    ComPtr<IErrorInfo> info = makeError(u"server not reached");
    EXPECT_EQ(description(info.get()), u"server not reached");
    BSTR source = nullptr;
    ASSERT_EQ(info->GetSource(&source), S_OK);
    EXPECT_EQ(std::u16string(source), u"Tavira.WebClientInstall");
    SysFreeString(source);
    GUID guid{};
    ASSERT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, IID_IDispatch);
    DWORD context = 0;
    ASSERT_EQ(info->GetHelpContext(&context), S_OK);
    EXPECT_EQ(context, 17u);
    // A null out-pointer must be rejected with E_INVALIDARG rather than written through.
    EXPECT_EQ(info->GetHelpFile(nullptr), E_INVALIDARG);
}

TEST(ErrorInfoTest, GetTakesTheCurrentErrorOnce) {
    ASSERT_EQ(SetErrorInfo(0, makeError(u"first").get()), S_OK);
    // The second set replaces the first, so only "second" can be read back.
    ASSERT_EQ(SetErrorInfo(0, makeError(u"second").get()), S_OK);
    ComPtr<IErrorInfo> got;
    ASSERT_EQ(GetErrorInfo(0, got.put()), S_OK);
    EXPECT_EQ(description(got.get()), u"second");
    // One successful get empties the slot, so the next get returns S_FALSE and writes null into
    // got.
    EXPECT_EQ(GetErrorInfo(0, got.put()), S_FALSE);
    EXPECT_FALSE(got);
}

TEST(ErrorInfoTest, EachThreadHasItsOwn) {
    ASSERT_EQ(SetErrorInfo(0, makeError(u"page thread").get()), S_OK);
    std::u16string seenByWorker = u"unset";
    HRESULT workerFirst = E_FAIL;
    std::thread worker([&] {
        ComPtr<IErrorInfo> got;
        // The worker's slot starts empty even though the test thread holds an error, which is what
        // makes workerFirst S_FALSE.
        workerFirst = GetErrorInfo(0, got.put());
        SetErrorInfo(0, makeError(u"worker").get());
        ASSERT_EQ(GetErrorInfo(0, got.put()), S_OK);
        seenByWorker = description(got.get());
        // Left behind on purpose: released when the thread ends.
        SetErrorInfo(0, makeError(u"left over").get());
    });
    worker.join();
    EXPECT_EQ(workerFirst, S_FALSE);
    EXPECT_EQ(seenByWorker, u"worker");
    ComPtr<IErrorInfo> got;
    ASSERT_EQ(GetErrorInfo(0, got.put()), S_OK);
    // Nothing the worker set reached the test thread's slot.
    EXPECT_EQ(description(got.get()), u"page thread");
}

TEST(ErrorInfoTest, SetNullClearsAndReleases) {
    ComPtr<IErrorInfo> info = makeError(u"x");
    ASSERT_EQ(SetErrorInfo(0, info.get()), S_OK);
    IErrorInfo* raw = info.get();
    // An AddRef and Release pair reports the current count without changing it.
    raw->AddRef();
    EXPECT_EQ(raw->Release(), 2u); // ours and the thread's
    ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
    raw->AddRef();
    // Clearing the slot dropped its reference, leaving only the one held by info.
    EXPECT_EQ(raw->Release(), 1u);
    ComPtr<IErrorInfo> got;
    EXPECT_EQ(GetErrorInfo(0, got.put()), S_FALSE);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
}

} // namespace
