// The type library each module carries as resource TYPELIB 1 describes what its IDL file
// declares: read the resource as any program would and compare it with the parsed IDL.
#include "platform/com/Guid.h"
#include "platform/com/TypeLibFormat.h"
#include "platform/com/TypeLibImage.h"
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

void PrintTo(const ModuleCase& c, std::ostream* out) {
    *out << c.module;
}

idlgen::IdlFile parse(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return idlgen::Parser(text.str()).parse();
}

std::u16string wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

GUID guidOf(const idlgen::Guid& guid) {
    GUID value{guid.data1, guid.data2, guid.data3, {}};
    std::memcpy(value.Data4, guid.data4, sizeof value.Data4);
    return value;
}

class TypeLibResource : public testing::TestWithParam<ModuleCase> {
protected:
    sarnet::test::TempPrefix m_prefix;
};

TEST_P(TypeLibResource, DescribesTheIdlFile) {
    HMODULE module = LoadLibraryA(GetParam().module);
    ASSERT_NE(module, nullptr) << GetParam().module;
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), "TYPELIB");
    ASSERT_NE(resource, nullptr);
    DWORD size = SizeofResource(module, resource);
    const void* bytes = LockResource(LoadResource(module, resource));
    ASSERT_NE(bytes, nullptr);
    ASSERT_GE(size, 4u);
    EXPECT_EQ(std::memcmp(bytes, sarnet::com::typelib_format::kMagic, 4), 0);

    std::shared_ptr<TypeLibImage> image;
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
    for (const auto& entry : idl.order) {
        if (entry.kind == idlgen::TypeOrder::Kind::Enum) {
            continue;
        }
        ASSERT_LT(index, library.typeCount);
        const TypeDescriptor& type = *library.types[index++];
        if (entry.kind == idlgen::TypeOrder::Kind::Interface) {
            const auto& itf = idl.interfaces[entry.index];
            EXPECT_EQ(type.name, wide(itf.name));
            EXPECT_TRUE(IsEqualGUID(*type.guid, guidOf(*itf.uuid))) << itf.name;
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
    EXPECT_EQ(index, library.typeCount);
    FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(Modules, TypeLibResource, testing::ValuesIn(kModules),
                         [](const testing::TestParamInfo<ModuleCase>& info) {
                             std::string name = info.param.idl;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

} // namespace
