/*
 * Exercises the memory-backed IStream from CreateStreamOnHGlobal and the bind context from
 * CreateBindCtx through their COM interfaces, held in ComPtr so each reference is released at
 * scope end. Each stream test creates its own stream from a null memory handle, writes bytes, then
 * moves the seek pointer and reads back to check contents, sizes and error codes. The bind context
 * test registers, fetches and revokes a named object parameter, then reads the default bind
 * options.
 */
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <string>

using sarnet::com::ComPtr;

namespace {

// Seek takes a signed 64-bit LARGE_INTEGER; filling QuadPart lets a test pass a negative move such
// as -6 from the end.
LARGE_INTEGER offset(LONGLONG value) {
    LARGE_INTEGER result;
    result.QuadPart = value;
    return result;
}

// Reads up to max bytes from the current position, then shrinks the buffer to the count Read
// reports, so a read at the end of the stream yields an empty string rather than max NULs.
std::string readAll(IStream* stream, ULONG max) {
    std::string data(max, '\0');
    ULONG got = 0;
    EXPECT_EQ(stream->Read(data.data(), max, &got), S_OK);
    data.resize(got);
    return data;
}

TEST(MemoryStreamTest, WriteSeekRead) {
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write("persisted", 9, &written), S_OK);
    EXPECT_EQ(written, 9u);
    ULARGE_INTEGER position{};
    // Nine bytes were written, so moving six back from the end lands at 9 - 6 = 3, the start of
    // "sisted".
    ASSERT_EQ(stream->Seek(offset(-6), STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 3u);
    EXPECT_EQ(readAll(stream.get(), 100), "sisted");
    // The pointer now sits at the end; a further read still returns S_OK, but with zero bytes.
    EXPECT_EQ(readAll(stream.get(), 100), "");
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 9u);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
}

TEST(MemoryStreamTest, BadSeeksFailWithoutMoving) {
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    stream->Write("abc", 3, nullptr);
    ULARGE_INTEGER position{};
    // A move before the start and an origin outside the STREAM_SEEK values must both leave the
    // pointer alone, so the relative seek of zero that follows still reports 3, the end of "abc".
    EXPECT_EQ(stream->Seek(offset(-1), STREAM_SEEK_SET, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(offset(0), 7, &position), STG_E_INVALIDFUNCTION);
    ASSERT_EQ(stream->Seek(offset(0), STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 3u);
}

TEST(MemoryStreamTest, WritingPastTheEndFillsWithZeros) {
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    // Seeking to 2 on an empty stream is allowed; the write at offset 2 grows the stream to three
    // bytes and zero-fills the gap.
    stream->Seek(offset(2), STREAM_SEEK_SET, nullptr);
    stream->Write("x", 1, nullptr);
    stream->Seek(offset(0), STREAM_SEEK_SET, nullptr);
    // The length argument keeps the two leading NULs, where the plain literal constructor would
    // stop at the first one.
    EXPECT_EQ(readAll(stream.get(), 10), std::string("\0\0x", 3));
}

TEST(MemoryStreamTest, ClonesShareMemoryNotPosition) {
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    stream->Write("shared", 6, nullptr);
    ComPtr<IStream> clone;
    // The clone starts at the original's position, 6; after the original rewinds, the clone's
    // write lands at offset 6, and the original, reading from 0, sees it.
    ASSERT_EQ(stream->Clone(clone.put()), S_OK);
    stream->Seek(offset(0), STREAM_SEEK_SET, nullptr);
    clone->Write("!", 1, nullptr);
    EXPECT_EQ(readAll(stream.get(), 10), "shared!");
}

TEST(MemoryStreamTest, CopyToMovesBytes) {
    ComPtr<IStream> from, to;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, from.put()), S_OK);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, to.put()), S_OK);
    std::string big(10000, 'q');
    from->Write(big.data(), static_cast<ULONG>(big.size()), nullptr);
    from->Seek(offset(0), STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER count, read, written;
    count.QuadPart = 9000;
    // 9000 of the 10000 bytes are requested, so both counts must stop at the request rather than
    // at the end of the source.
    ASSERT_EQ(from->CopyTo(to.get(), count, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 9000u);
    EXPECT_EQ(written.QuadPart, 9000u);
}

TEST(MemoryStreamTest, RejectsMemoryHandlesAndNullOut) {
    int memory = 0;
    ComPtr<IStream> stream;
    // A non-null handle, here an int's address, is rejected, and so is a null out pointer.
    EXPECT_EQ(CreateStreamOnHGlobal(&memory, TRUE, stream.put()), E_INVALIDARG);
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
}

TEST(BindContextTest, ObjectParametersByName) {
    ComPtr<IBindCtx> context;
    ASSERT_EQ(CreateBindCtx(0, context.put()), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    // RegisterObjectParam takes a non-const LPOLESTR, hence the const_cast on the char16_t
    // literal.
    ASSERT_EQ(context->RegisterObjectParam(const_cast<LPOLESTR>(u"page"), stream.get()), S_OK);
    ComPtr<IUnknown> got;
    ASSERT_EQ(context->GetObjectParam(const_cast<LPOLESTR>(u"page"), got.put()), S_OK);
    EXPECT_TRUE(got);
    EXPECT_EQ(context->RevokeObjectParam(const_cast<LPOLESTR>(u"page")), S_OK);
    // After the revoke the name is unknown, and the lookup reports E_FAIL.
    EXPECT_EQ(context->GetObjectParam(const_cast<LPOLESTR>(u"page"), got.put()), E_FAIL);
    // cbStruct must hold the structure's size; the other fields start at zero, so the check sees
    // only what GetBindOptions fills in.
    BIND_OPTS options{sizeof(BIND_OPTS), 0, 0, 0};
    ASSERT_EQ(context->GetBindOptions(&options), S_OK);
    EXPECT_EQ(options.grfMode, STGM_READWRITE);
}

} // namespace
