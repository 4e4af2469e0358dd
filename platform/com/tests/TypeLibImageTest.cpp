// Decoding a type library resource: the test program's own TYPELIB 1 (from Widget.idl) decodes,
// and every kind of damage to it gives an error, never a library that reads outside the bytes.
#include "platform/com/TypeLibImage.h"
#include "platform/com/Guid.h"
#include "platform/com/TypeLibFormat.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace format = sarnet::com::typelib_format;
using sarnet::com::TypeLibImage;

// Reads TYPELIB resource 1 from the running executable. Returns empty if it is absent, which
// SetUp's size check then rejects.
std::vector<std::uint8_t> ownTypeLib() {
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(self, MAKEINTRESOURCEA(1), "TYPELIB");
    if (!resource) {
        return {};
    }
    const auto* bytes =
        static_cast<const std::uint8_t*>(LockResource(LoadResource(self, resource)));
    return std::vector<std::uint8_t>(bytes, bytes + SizeofResource(self, resource));
}

// Reads little-endian. The top byte is widened before its 24-bit shift because an int shift into
// bit 31 would overflow; bytes 01 00 00 80 give 0x80000001.
std::uint32_t get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Writes little-endian, low byte first, so 0x11223344 becomes 44 33 22 11.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Where the sections of a well-formed image start.
struct Layout {
    // The sections follow the header and library record back to back. Each is sized by a header
    // count times its record size: types at offset 8, members 12, parameters 16, variables 20 and
    // implemented types 24. With the 3 types here, members start 3 * kTypeSize after types. Layout
    // trusts these counts, so it is built only from undamaged bytes.
    explicit Layout(const std::vector<std::uint8_t>& bytes)
        : types(format::kHeaderSize + format::kLibrarySize),
          members(types + get32(bytes, 8) * format::kTypeSize),
          params(members + get32(bytes, 12) * format::kMemberSize),
          variables(params + get32(bytes, 16) * format::kParamSize),
          implTypes(variables + get32(bytes, 20) * format::kVariableSize),
          strings(implTypes + get32(bytes, 24) * format::kImplTypeSize) {}
    std::size_t type(std::size_t i) const { return types + i * format::kTypeSize; }

    std::size_t types, members, params, variables, implTypes, strings;
};

// Also checks that success comes with an image and failure comes without one, whatever the code.
HRESULT decode(const std::vector<std::uint8_t>& bytes) {
    std::shared_ptr<TypeLibImage> image;
    HRESULT hr = TypeLibImage::decode(bytes.data(), bytes.size(), image);
    EXPECT_EQ(SUCCEEDED(hr), image != nullptr);
    return hr;
}

class TypeLibImageTest : public testing::Test {
protected:
    void SetUp() override {
        bytes = ownTypeLib();
        ASSERT_GT(bytes.size(), format::kHeaderSize);
        ASSERT_EQ(get32(bytes, 8), 3u); // IWidget, _IWidgetEvents, Widget
    }

    std::vector<std::uint8_t> bytes;
};

TEST_F(TypeLibImageTest, DecodesTheLibraryOfTheIdlFile) {
    std::shared_ptr<TypeLibImage> image;
    ASSERT_EQ(TypeLibImage::decode(bytes.data(), bytes.size(), image), S_OK);
    const auto& library = image->library();
    EXPECT_EQ(std::u16string(library.name), u"WidgetLib");
    ASSERT_EQ(library.typeCount, 3);
    EXPECT_EQ(std::u16string(library.types[0]->name), u"IWidget");
    // IWidget's base resolves to the shared IDispatch descriptor, not to a record in the image.
    EXPECT_EQ(library.types[0]->base, &sarnet::com::IDispatchTypeDescriptor);
    EXPECT_EQ(library.types[1]->kind, TKIND_DISPATCH);
    const auto& coclass = *library.types[2];
    EXPECT_EQ(coclass.kind, TKIND_COCLASS);
    ASSERT_EQ(coclass.implTypeCount, 2);
    EXPECT_EQ(coclass.implTypes[0].type, library.types[0]);
    EXPECT_EQ(coclass.implTypes[1].type, library.types[1]);
    EXPECT_EQ(coclass.implTypes[1].flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    for (std::uint16_t t = 0; t < library.typeCount; ++t) {
        EXPECT_EQ(library.types[t]->library, &library);
    }
}

TEST_F(TypeLibImageTest, CutAtAnySectionBoundaryFails) {
    Layout at(bytes);
    struct Cut {
        std::size_t size;
        HRESULT expected;
    };
    // Any image shorter than the header fails as unloadable. From the header size on, every short
    // image fails as invalid state. So does one extra byte, so the size must match exactly.
    const Cut cuts[] = {
        {0, TYPE_E_CANTLOADLIBRARY},
        {3, TYPE_E_CANTLOADLIBRARY},
        {format::kHeaderSize - 1, TYPE_E_CANTLOADLIBRARY},
        {format::kHeaderSize, TYPE_E_INVALIDSTATE},
        {at.types, TYPE_E_INVALIDSTATE},
        {at.type(1), TYPE_E_INVALIDSTATE},
        {at.members, TYPE_E_INVALIDSTATE},
        {at.params, TYPE_E_INVALIDSTATE},
        {at.variables, TYPE_E_INVALIDSTATE},
        {at.implTypes, TYPE_E_INVALIDSTATE},
        {at.strings, TYPE_E_INVALIDSTATE},
        {bytes.size() - 2, TYPE_E_INVALIDSTATE},
        {bytes.size() - 1, TYPE_E_INVALIDSTATE},
    };
    for (const auto& cut : cuts) {
        std::vector<std::uint8_t> shorter(bytes.begin(), bytes.begin() + cut.size);
        EXPECT_EQ(decode(shorter), cut.expected) << "cut at " << cut.size;
    }
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_EQ(decode(longer), TYPE_E_INVALIDSTATE);
}

TEST_F(TypeLibImageTest, DamagedFieldsFail) {
    Layout at(bytes);
    // The string pool size from header offset 28, used as the first out-of-range string offset.
    const std::uint32_t strings = get32(bytes, 28);
    struct Damage {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        int width;
        HRESULT expected;
    };
    // Offsets come from the undamaged layout; type record fields sit at fixed offsets, such as
    // kind at 24 and base at 36. For base, 3 is past the three types, 0 is IWidget itself and 2 is
    // the coclass. String offsets must be even. Damage to magic, version or header size fails as
    // unloadable; any other damage fails as invalid state.
    const Damage damages[] = {
        {"magic", 0, 0x4C54534Eu, 4, TYPE_E_CANTLOADLIBRARY},
        {"version", 4, format::kVersion + 1, 2, TYPE_E_CANTLOADLIBRARY},
        {"header size", 6, 64, 2, TYPE_E_CANTLOADLIBRARY},
        {"type count", 8, 0xFFFFFFFFu, 4, TYPE_E_INVALIDSTATE},
        {"member count", 12, 0x10000000u, 4, TYPE_E_INVALIDSTATE},
        {"parameter count", 16, 0xFFFFFFFFu, 4, TYPE_E_INVALIDSTATE},
        {"string pool size", 28, strings + 2, 4, TYPE_E_INVALIDSTATE},
        {"library name offset", format::kHeaderSize, strings, 4, TYPE_E_INVALIDSTATE},
        {"library name offset odd", format::kHeaderSize, 1, 4, TYPE_E_INVALIDSTATE},
        {"library name length", format::kHeaderSize + 4, 0x80000000u, 4, TYPE_E_INVALIDSTATE},
        {"type name offset", at.type(0), 0xFFFFFFFEu, 4, TYPE_E_INVALIDSTATE},
        {"member name length", at.members + 4, strings, 4, TYPE_E_INVALIDSTATE},
        {"parameter name offset", at.params, strings + 2, 4, TYPE_E_INVALIDSTATE},
        {"type kind", at.type(0) + 24, TKIND_ALIAS, 2, TYPE_E_INVALIDSTATE},
        {"base out of range", at.type(0) + 36, 3, 4, TYPE_E_INVALIDSTATE},
        {"base is itself", at.type(0) + 36, 0, 4, TYPE_E_INVALIDSTATE},
        {"base is a class", at.type(0) + 36, 2, 4, TYPE_E_INVALIDSTATE},
        {"interface without base", at.type(0) + 36, format::kBaseNone, 4, TYPE_E_INVALIDSTATE},
        {"class with a base", at.type(2) + 36, format::kBaseIUnknown, 4, TYPE_E_INVALIDSTATE},
        {"members past the table", at.type(0) + 40, 0xFFFFFFF0u, 4, TYPE_E_INVALIDSTATE},
        {"member count past the table", at.type(0) + 44, 0xFFFF, 4, TYPE_E_INVALIDSTATE},
        {"variables past the table", at.type(1) + 52, 0x10000, 4, TYPE_E_INVALIDSTATE},
        {"impl types past the table", at.type(2) + 60, 3, 4, TYPE_E_INVALIDSTATE},
        {"impl type out of range", at.implTypes, 7, 4, TYPE_E_INVALIDSTATE},
        {"impl type is a class", at.implTypes, 2, 4, TYPE_E_INVALIDSTATE},
        {"invoke kind", at.members + 12, 3, 2, TYPE_E_INVALIDSTATE},
        {"return type", at.members + 24, VT_RECORD, 2, TYPE_E_INVALIDSTATE},
        {"parameters past the table", at.members + 28, 0xFFFFFFFFu, 4, TYPE_E_INVALIDSTATE},
        {"parameter type", at.params + 8, VT_PTR, 2, TYPE_E_INVALIDSTATE},
        {"parameter pointer levels", at.params + 12, 9, 2, TYPE_E_INVALIDSTATE},
    };
    // Each damage goes into a fresh copy, so no failure depends on an earlier one.
    for (const auto& damage : damages) {
        std::vector<std::uint8_t> damaged = bytes;
        if (damage.width == 4) {
            put32(damaged, damage.offset, damage.value);
        } else {
            put16(damaged, damage.offset, static_cast<std::uint16_t>(damage.value));
        }
        EXPECT_EQ(decode(damaged), damage.expected) << damage.what;
    }
}

TEST_F(TypeLibImageTest, BasesThatLoopFail) {
    Layout at(bytes);
    // IWidget and _IWidgetEvents each derive from the other.
    put32(bytes, at.type(0) + 36, 1);
    // This is a two-type cycle; "base is itself" above covers the one-type case.
    put32(bytes, at.type(1) + 36, 0);
    EXPECT_EQ(decode(bytes), TYPE_E_INVALIDSTATE);
}

// A flipped byte may still leave a valid image, so S_OK is allowed. Each copy holds exactly the
// image bytes, so any read past the end goes beyond the allocation.
TEST_F(TypeLibImageTest, AnyFlippedByteGivesAResultWithoutReadingOutside) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::vector<std::uint8_t> damaged = bytes;
        damaged[i] ^= 0xFF;
        HRESULT hr = decode(damaged);
        EXPECT_TRUE(hr == S_OK || hr == TYPE_E_CANTLOADLIBRARY || hr == TYPE_E_INVALIDSTATE)
            << "byte " << i;
    }
}

} // namespace
