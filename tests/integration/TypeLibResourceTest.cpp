// The type library each module carries as resource TYPELIB 1 describes what its IDL file
// declares: read the resource as any program would and compare it with the parsed IDL.
#include "platform/com/Guid.h"
#include "platform/com/TypeLibFormat.h"
#include "platform/com/TypeLibImage.h"
#include "platform/com/TypeLibRegistration.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "tests/support/TempPrefix.h"
#include "tools/idlgen/Parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using sarnet::com::TypeDescriptor;
using sarnet::com::TypeLibImage;

// Pairs a module that LoadLibraryA can load with the path of the IDL file whose declarations its
// type library must match.
struct ModuleCase {
    const char* module;
    const char* idl;
};

const ModuleCase kModules[] = {
    {PELLAGO_MODULE, PELLAGO_IDL},
    {GAVELIN_MODULE, GAVELIN_IDL},
    {MORVANE_MODULE, MORVANE_IDL},
    {TEST_MODULE, TEST_MODULE_IDL},
};

// gtest calls this to print the parameter in failure messages, so the module name is shown instead
// of raw bytes.
void PrintTo(const ModuleCase& c, std::ostream* out) {
    *out << c.module;
}

// Reads the whole file into one string for the idlgen parser. A file that cannot be opened yields
// empty text, and the test's ASSERT_TRUE(idl.library) then stops the case.
idlgen::IdlFile parse(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return idlgen::Parser(text.str()).parse();
}

// Widens each byte to one char16_t, so only ASCII names survive unchanged; for example "Foo"
// becomes u"Foo".
std::u16string wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Builds a Windows GUID from the three leading fields and the eight trailing bytes so that
// IsEqualGUID can compare it with the decoded libid or type guid.
GUID guidOf(const idlgen::Guid& guid) {
    GUID value{guid.data1, guid.data2, guid.data3, {}};
    std::memcpy(value.Data4, guid.data4, sizeof value.Data4);
    return value;
}

// A null string pointer becomes an empty string, so an absent name or help string compares equal
// to an empty one instead of being dereferenced.
std::u16string text(const OLECHAR* value) {
    return value ? std::u16string(value) : std::u16string();
}

// The same type in two libraries: by name for types of a library, by identity for the roots.
std::u16string typeName(const TypeDescriptor* type) {
    // A missing base or implemented type prints "(none)", so two types that both lack one compare
    // equal.
    return type ? text(type->name) : u"(none)";
}

// Everything a type library reports, compared between the decoded resource and the tables
// idlgen generated for the module from the same IDL file.
void expectSameType(const TypeDescriptor& decoded, const TypeDescriptor& generated) {
    // Narrows the name to std::string unit by unit so that every failure below is labelled with
    // the type it concerns.
    SCOPED_TRACE(std::string(decoded.name, decoded.name + std::u16string(decoded.name).size()));
    EXPECT_EQ(text(decoded.name), text(generated.name));
    EXPECT_TRUE(IsEqualGUID(*decoded.guid, *generated.guid));
    EXPECT_EQ(decoded.kind, generated.kind);
    EXPECT_EQ(decoded.flags, generated.flags);
    EXPECT_EQ(text(decoded.helpString), text(generated.helpString));
    EXPECT_EQ(typeName(decoded.base), typeName(generated.base));
    EXPECT_EQ(decoded.vtableSlots, generated.vtableSlots);
    // The counts are asserted before the loops index both member arrays. A failing ASSERT returns
    // only from this helper, so the caller goes on to the next type.
    ASSERT_EQ(decoded.memberCount, generated.memberCount);
    for (std::uint16_t m = 0; m < decoded.memberCount; ++m) {
        const auto& a = decoded.members[m];
        const auto& b = generated.members[m];
        EXPECT_EQ(text(a.name), text(b.name));
        EXPECT_EQ(a.dispid, b.dispid);
        EXPECT_EQ(a.invokeKind, b.invokeKind);
        EXPECT_EQ(text(a.helpString), text(b.helpString));
        EXPECT_EQ(a.returnVt, b.returnVt);
        EXPECT_EQ(a.vtableSlot, b.vtableSlot);
        EXPECT_EQ(a.flags, b.flags);
        ASSERT_EQ(a.paramCount, b.paramCount);
        for (std::uint16_t p = 0; p < a.paramCount; ++p) {
            EXPECT_EQ(text(a.params[p].name), text(b.params[p].name));
            EXPECT_EQ(a.params[p].vt, b.params[p].vt);
            EXPECT_EQ(a.params[p].dispatchVt, b.params[p].dispatchVt);
            EXPECT_EQ(a.params[p].byRef, b.params[p].byRef);
            EXPECT_EQ(a.params[p].flags, b.params[p].flags);
        }
    }
    // As with members, equal counts keep v in range for both variable arrays.
    ASSERT_EQ(decoded.variableCount, generated.variableCount);
    for (std::uint16_t v = 0; v < decoded.variableCount; ++v) {
        EXPECT_EQ(text(decoded.variables[v].name), text(generated.variables[v].name));
        EXPECT_EQ(decoded.variables[v].dispid, generated.variables[v].dispid);
        EXPECT_EQ(decoded.variables[v].vt, generated.variables[v].vt);
        EXPECT_EQ(text(decoded.variables[v].helpString), text(generated.variables[v].helpString));
        EXPECT_EQ(decoded.variables[v].flags, generated.variables[v].flags);
    }
    // Implemented types are matched by position and compared by name, because each library has its
    // own descriptor objects.
    ASSERT_EQ(decoded.implTypeCount, generated.implTypeCount);
    for (std::uint16_t i = 0; i < decoded.implTypeCount; ++i) {
        EXPECT_EQ(typeName(decoded.implTypes[i].type), typeName(generated.implTypes[i].type));
        EXPECT_EQ(decoded.implTypes[i].flags, generated.implTypes[i].flags);
    }
}

// Each test runs with SARNET_PREFIX pointing at a fresh directory for as long as the fixture
// lives.
class TypeLibResource : public testing::TestWithParam<ModuleCase> {
protected:
    sarnet::test::TempPrefix m_prefix;
};

TEST_P(TypeLibResource, DescribesTheIdlFile) {
    // Two passes follow: the resource is checked against the parsed IDL, then field by field
    // against the tables registered for the module.
    HMODULE module = LoadLibraryA(GetParam().module);
    ASSERT_NE(module, nullptr) << GetParam().module;
    // Looks up resource type "TYPELIB" with integer ID 1. Its memory belongs to the loaded module,
    // which FreeLibrary releases only after every comparison.
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), "TYPELIB");
    ASSERT_NE(resource, nullptr);
    DWORD size = SizeofResource(module, resource);
    const void* bytes = LockResource(LoadResource(module, resource));
    ASSERT_NE(bytes, nullptr);
    // The size is checked before the four-byte magic comparison so that memcmp never reads past a
    // shorter resource.
    ASSERT_GE(size, 4u);
    EXPECT_EQ(std::memcmp(bytes, sarnet::com::typelib_format::kMagic, 4), 0);

    std::shared_ptr<TypeLibImage> image;
    // image is dereferenced only after decode reports S_OK.
    ASSERT_EQ(TypeLibImage::decode(bytes, size, image), S_OK);
    const auto& library = image->library();
    idlgen::IdlFile idl = parse(GetParam().idl);
    ASSERT_TRUE(idl.library);
    EXPECT_EQ(library.name, wide(idl.library->name));
    EXPECT_TRUE(IsEqualGUID(*library.libid, guidOf(idl.library->uuid)));
    EXPECT_EQ(library.majorVersion, idl.library->majorVersion);
    EXPECT_EQ(library.minorVersion, idl.library->minorVersion);
    EXPECT_EQ(library.helpString, wide(idl.library->helpString));

    // Interfaces and classes in the order of the file, each with its own members.
    std::size_t index = 0;
    // Enums are skipped and every other non-interface entry is treated as a coclass. index counts
    // only the entries taken: for the order Interface, Enum, Coclass they map to types[0] and
    // types[1].
    for (const auto& entry : idl.order) {
        if (entry.kind == idlgen::TypeOrder::Kind::Enum) {
            continue;
        }
        // Stops the test before dereferencing when the library holds fewer types than the IDL
        // declares.
        ASSERT_LT(index, library.typeCount);
        const TypeDescriptor& type = *library.types[index++];
        if (entry.kind == idlgen::TypeOrder::Kind::Interface) {
            const auto& itf = idl.interfaces[entry.index];
            EXPECT_EQ(type.name, wide(itf.name));
            EXPECT_TRUE(IsEqualGUID(*type.guid, guidOf(*itf.uuid))) << itf.name;
            // Asserted, not expected, because the loop below indexes members by m.
            ASSERT_EQ(type.memberCount, itf.methods.size()) << itf.name;
            for (std::size_t m = 0; m < itf.methods.size(); ++m) {
                EXPECT_EQ(type.members[m].name, wide(itf.methods[m].name));
                EXPECT_EQ(type.members[m].paramCount, itf.methods[m].params.size());
            }
            EXPECT_EQ(type.variableCount, itf.properties.size()) << itf.name;
        } else {
            const auto& coclass = idl.coclasses[entry.index];
            EXPECT_EQ(type.name, wide(coclass.name));
            EXPECT_EQ(type.kind, TKIND_COCLASS);
            EXPECT_TRUE(IsEqualGUID(*type.guid, guidOf(*coclass.uuid))) << coclass.name;
            ASSERT_EQ(type.implTypeCount, coclass.members.size()) << coclass.name;
            for (std::size_t i = 0; i < coclass.members.size(); ++i) {
                EXPECT_EQ(type.implTypes[i].type->name, wide(coclass.members[i].name));
            }
        }
    }
    // Together with the check above, this makes the library hold exactly the non-enum types, with
    // no extra ones.
    EXPECT_EQ(index, library.typeCount);

    // The second pass expects exactly one registered library for the module and compares each type
    // at the same position t.
    auto generated = sarnet::com::TypeLibRegistration::forModule(GetParam().module);
    ASSERT_EQ(generated.size(), 1u);
    // Equal counts keep t in range for both type arrays.
    ASSERT_EQ(generated[0]->typeCount, library.typeCount);
    EXPECT_EQ(text(generated[0]->name), text(library.name));
    EXPECT_EQ(text(generated[0]->helpString), text(library.helpString));
    for (std::uint16_t t = 0; t < library.typeCount; ++t) {
        expectSameType(*library.types[t], *generated[0]->types[t]);
    }
    FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(Modules, TypeLibResource, testing::ValuesIn(kModules),
                         [](const testing::TestParamInfo<ModuleCase>& info) {
                             std::string name = info.param.idl;
                             // Keeps the IDL file name without its directory. If the path has no
                             // '/', rfind returns npos and npos + 1 wraps to 0, so the whole
                             // string is kept; ".../Foo.idl" gives "Foo" once the next line cuts
                             // at the first dot.
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

} // namespace
