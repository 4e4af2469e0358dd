/*
 * Tests the IDL parser in two ways. The shared sample file is parsed, and the resulting IdlFile is
 * checked field by field. A table of malformed snippets must each throw IdlError with the expected
 * line and a message containing the expected text. A last test confirms that comments, stray
 * semicolons and forward declarations parse into nothing. SAMPLE_IDL names the sample file; the
 * build supplies it.
 */
#include "tools/idlgen/Parser.h"
#include "tools/idlgen/IdlError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace idlgen;

// Returns the sample's whole text. This text is what every Parser in this file is given.
std::string readSample() {
    std::ifstream in(SAMPLE_IDL);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks up a member by both name and kind, because a property's propget and propput share one
// name. It throws rather than returning, so a missing member fails the test instead of yielding a
// dangling reference.
const Method& method(const Interface& itf, const std::string& name, MemberKind kind) {
    for (const auto& m : itf.methods) {
        if (m.name == name && m.kind == kind) {
            return m;
        }
    }
    throw std::runtime_error("no member " + name);
}

TEST(Parser, SampleDeclarations) {
    IdlFile file = Parser(readSample()).parse();
    // Imports keep their source order, so the third entry is the third import statement.
    ASSERT_EQ(file.imports.size(), 3u);
    EXPECT_EQ(file.imports[2], "objidl.idl");
    ASSERT_EQ(file.interfaces.size(), 4u);
    ASSERT_EQ(file.enums.size(), 1u);
    EXPECT_EQ(file.enums[0].name, "SampleMode");
    ASSERT_EQ(file.enums[0].values.size(), 4u);
    EXPECT_EQ(file.enums[0].values[1].value, 1);
    EXPECT_EQ(file.enums[0].values[2].value, 16);
    EXPECT_EQ(file.enums[0].values[3].value, -2);

    // findInterface returns a pointer, and dereferencing it here assumes the sample declares
    // ISample.
    const Interface& sample = *file.findInterface("ISample");
    EXPECT_TRUE(sample.dual);
    EXPECT_TRUE(sample.object);
    EXPECT_TRUE(sample.oleautomation);
    EXPECT_TRUE(sample.nonextensible);
    EXPECT_EQ(sample.base, "IDispatch");
    EXPECT_EQ(sample.helpString, "ISample Interface");
    // The text keeps the uuid as written. data1 holds the first group; data2 and data3 hold the
    // next two groups. data4[0] is the first byte of the fourth group, and data4[7] is the last
    // byte of the fifth.
    EXPECT_EQ(sample.uuid->text, "0CAE03A4-2020-4D69-9BFA-C6BB88A630E5");
    EXPECT_EQ(sample.uuid->data1, 0x0CAE03A4u);
    EXPECT_EQ(sample.uuid->data2, 0x2020);
    EXPECT_EQ(sample.uuid->data3, 0x4D69);
    EXPECT_EQ(sample.uuid->data4[0], 0x9B);
    EXPECT_EQ(sample.uuid->data4[7], 0xE5);
    ASSERT_EQ(sample.methods.size(), 7u);
    // The get and put halves of one property carry the same dispatch id, so id alone cannot tell
    // them apart.
    EXPECT_EQ(*method(sample, "BackColor", MemberKind::PropGet).id, -501);
    EXPECT_EQ(*method(sample, "BackColor", MemberKind::PropPut).id, -501);

    const Method& start = method(sample, "Start", MemberKind::Method);
    EXPECT_EQ(start.helpString, "method Start");
    ASSERT_EQ(start.params.size(), 6u);
    // Expected base types for Start's six parameters, in declaration order; the loop checks each
    // index against this array.
    const BaseType startTypes[] = {BaseType::Bstr,  BaseType::Long, BaseType::Short,
                                   BaseType::ULong, BaseType::Int,  BaseType::VariantBool};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(start.params[i].type.base, startTypes[i]) << i;
        EXPECT_TRUE(start.params[i].in);
        EXPECT_FALSE(start.params[i].out);
    }
    const Method& take = method(sample, "Take", MemberKind::Method);
    // The second parameter of Take is recorded as base type Unknown with one pointer level.
    EXPECT_EQ(take.params[1].type.base, BaseType::Unknown);
    EXPECT_EQ(take.params[1].type.pointers, 1);
    // The fourth parameter is the [out, retval] one; retval implies out here.
    EXPECT_TRUE(take.params[3].retval);
    EXPECT_TRUE(take.params[3].out);
    const Method& options = method(sample, "Options", MemberKind::Method);
    EXPECT_TRUE(options.params[0].optional);
    EXPECT_TRUE(options.params[1].out);
    EXPECT_FALSE(options.params[1].retval);
    // Mode declares an explicit id of 16 and the hidden attribute; its parameter names the enum
    // declared earlier.
    const Method& mode = method(sample, "Mode", MemberKind::Method);
    EXPECT_EQ(*mode.id, 16);
    EXPECT_TRUE(mode.hidden);
    EXPECT_EQ(mode.params[0].type.base, BaseType::Enum);
    EXPECT_EQ(mode.params[0].type.name, "SampleMode");
    // Members without an id get one from the automatic range, by position.
    EXPECT_EQ(*method(sample, "NoId", MemberKind::Method).id, 0x60020000 + 6);

    // An interface can be oleautomation without being dual; ICustom is the case that keeps these
    // flags apart.
    EXPECT_FALSE(file.findInterface("ICustom")->dual);
    EXPECT_TRUE(file.findInterface("ICustom")->oleautomation);
    EXPECT_EQ(file.findInterface("ISampleMore")->base, "ISample");

    // majorVersion and minorVersion are the two numbers of the library's version attribute.
    ASSERT_TRUE(file.library);
    EXPECT_EQ(file.library->name, "SampleLib");
    EXPECT_EQ(file.library->majorVersion, 1);
    EXPECT_EQ(file.library->minorVersion, 2);
    EXPECT_EQ(file.library->helpString, "Sample 1.2 Type Library");
    EXPECT_EQ(file.library->importlibs.size(), 2u);

    // A dispinterface has separate property and method lists, and its methods return Void rather
    // than HRESULT.
    const Interface& events = *file.findInterface("DISampleEvents");
    EXPECT_TRUE(events.dispinterface);
    EXPECT_TRUE(events.inLibrary);
    ASSERT_EQ(events.properties.size(), 1u);
    EXPECT_EQ(events.properties[0].id, 7);
    EXPECT_TRUE(events.properties[0].readonly);
    ASSERT_EQ(events.methods.size(), 2u);
    EXPECT_EQ(events.methods[0].returnType.base, BaseType::Void);
    EXPECT_EQ(*events.methods[0].id, 1);

    // Two members are default: the first, which is not a source, and the third, which is the
    // source dispinterface. One default is therefore allowed on each side.
    ASSERT_EQ(file.coclasses.size(), 1u);
    const Coclass& coclass = file.coclasses[0];
    EXPECT_TRUE(coclass.control);
    ASSERT_EQ(coclass.members.size(), 3u);
    EXPECT_TRUE(coclass.members[0].isDefault);
    EXPECT_FALSE(coclass.members[0].source);
    EXPECT_FALSE(coclass.members[1].isDefault);
    EXPECT_TRUE(coclass.members[2].isDefault);
    EXPECT_TRUE(coclass.members[2].source);
    EXPECT_TRUE(coclass.members[2].dispinterface);

    // Declaration order: enum, three interfaces, the dispinterface, the coclass.
    ASSERT_EQ(file.order.size(), 6u);
    // order records each declaration's kind by position; index 4 is the dispinterface, which is
    // stored with the Interface kind.
    EXPECT_EQ(file.order[0].kind, TypeOrder::Kind::Enum);
    EXPECT_EQ(file.order[4].kind, TypeOrder::Kind::Interface);
    EXPECT_EQ(file.order[5].kind, TypeOrder::Kind::Coclass);
}

// One malformed case. The input text, the line the error must report, and a substring the error
// message must contain.
struct Malformed {
    const char* idl;
    int line;
    const char* message;
};

// Lets gtest print the IDL text of a failing case instead of the struct's raw bytes.
void PrintTo(const Malformed& c, std::ostream* os) {
    *os << c.idl;
}

class ParserErrors : public testing::TestWithParam<Malformed> {};

// Each case must throw IdlError. The line is compared exactly; the message only by substring, so
// wording around the quoted fault may change.
TEST_P(ParserErrors, NameTheLineAndTheFault) {
    const Malformed& c = GetParam();
    try {
        Parser(c.idl).parse();
        FAIL() << "accepted: " << c.idl;
    } catch (const IdlError& error) {
        EXPECT_EQ(error.line(), c.line) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
            << "message: " << error.what();
    }
}

const Malformed kMalformed[] = {
    {"/* never closed", 1, "unterminated comment"},
    {"import \"oaidl.idl;\n", 1, "unterminated string"},
    {"import oaidl;", 1, "expected a file name after import"},
    {"\n\n@", 3, "unexpected character '@'"},
    {"[object, uuid(1234)] interface IA : IUnknown {};", 1, "malformed uuid"},
    {"[object, uuid(11111111-2222-3333-4444-55555555555G)] interface IA : IUnknown {};", 1,
     "malformed uuid"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555\n] interface IA : IUnknown {};", 1,
     "missing ')'"},
    {"[object] interface IA : IUnknown {};", 1, "has no uuid"},
    {"[uuid(11111111-2222-3333-4444-555555555555)] interface IA : IUnknown {};", 1,
     "not an [object] interface"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), fancy] interface IA : IUnknown {};", 1,
     "attribute 'fancy' is not valid on an interface"},
    {"[object, object, uuid(11111111-2222-3333-4444-555555555555)] interface IA : IUnknown {};", 1,
     "given twice"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555)] interface IA : INope {};", 1,
     "unknown base interface 'INope'"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IUnknown {};", 1,
     "must derive from IDispatch"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555)] interface IA : IUnknown {\n"
     "HRESULT F([in] widget w);\n};",
     2, "unknown type 'widget'"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555)] interface IA : IUnknown {\n"
     "HRESULT F([in] long a)\n};",
     3, "expected ';'"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555)] interface IA : IUnknown {\n"
     "HRESULT F([in] long a);\n",
     1, "is not closed"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1)] long F();\n};",
     2, "must return HRESULT"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1)] HRESULT F();\n[id(1)] HRESULT G();\n};",
     3, "id(1) of 'G' is already used by 'F'"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(one)] HRESULT F();\n};",
     2, "attribute 'id' needs an integer"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1)] HRESULT F([out] long a);\n};",
     2, "[out] parameter 'a' must be a pointer"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1)] HRESULT F([retval] long* a);\n};",
     2, "must be [out]"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1)] HRESULT F([out, retval] long* a,\n [in] long b);\n};",
     2, "must be last"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1)] HRESULT F([in] long a, [in] long a);\n};",
     2, "parameter 'a' given twice"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1), propget] HRESULT P([in] long a);\n};",
     2, "needs an [out, retval] value"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1), propput] HRESULT P([out] long* a);\n};",
     2, "needs an [in] value and no [out]"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1), propget, propput] HRESULT P([out, retval] long* a);\n};",
     2, "more than one property kind"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1)] HRESULT F([in] long** a);\n};",
     2, "type that dispatch cannot carry"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1)] HRESULT F([in] IUnknown u);\n};",
     2, "must be passed by pointer"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1), in] HRESULT F();\n};",
     2, "attribute 'in' is not valid on a method"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1)] HRESULT F([in, default] long a);\n};",
     2, "attribute 'default' is not valid on a parameter"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1)] HRESULT F();\n[id(2)] HRESULT F();\n};",
     3, "member 'F' declared twice"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555), dual] interface IA : IDispatch {\n"
     "[id(1)] HRESULT F([out, optional] VARIANT* v);\n};",
     2, "must be [in] only"},
    {"[object, uuid(11111111-2222-3333-4444-555555555555)] interface IA : IUnknown {};\n"
     "[object, uuid(11111111-2222-3333-4444-555555555556)] interface IA : IUnknown {};",
     2, "'IA' is already declared"},
    {"library L {};", 1, "has no uuid"},
    {"[uuid(11111111-2222-3333-4444-555555555555), version(one)] library L {};", 1,
     "malformed version"},
    {"[uuid(11111111-2222-3333-4444-555555555555)] coclass C { interface IA; };", 1,
     "coclass outside a library"},
    {"[uuid(11111111-2222-3333-4444-555555555555)] library L {\n"
     "[uuid(11111111-2222-3333-4444-555555555556)] coclass C {\n interface INope;\n};\n};",
     3, "names unknown interface 'INope'"},
    {"[uuid(11111111-2222-3333-4444-555555555555)] library L {\n"
     "coclass C {\n};\n};",
     2, "has no uuid"},
    {"[uuid(11111111-2222-3333-4444-555555555555)] library L {\n"
     "[uuid(11111111-2222-3333-4444-555555555556)] dispinterface D { properties: methods: };\n"
     "[uuid(11111111-2222-3333-4444-555555555557)] coclass C {\n"
     "[default, source] dispinterface D;\n[default, source] dispinterface D;\n};\n};",
     5, "two default source interfaces"},
    {"[uuid(11111111-2222-3333-4444-555555555555)] library L {\n"
     "[uuid(11111111-2222-3333-4444-555555555556)] dispinterface D { properties: methods: };\n"
     "[uuid(11111111-2222-3333-4444-555555555557)] coclass C {\n interface D;\n};\n};",
     4, "'D' is a dispinterface"},
    {"[uuid(11111111-2222-3333-4444-555555555556)] dispinterface D { methods: };", 1,
     "expected 'properties:'"},
    {"[uuid(11111111-2222-3333-4444-555555555556)] dispinterface D { properties:\n"
     "long Count;\n methods: };",
     2, "property 'Count' has no id"},
    {"[uuid(11111111-2222-3333-4444-555555555556)] dispinterface D { properties:\n"
     "methods:\n [id(1)] void A([out, retval] long* p);\n};",
     3, "[retval] in a dispinterface method"},
    {"import \"oaidl.idl\"\ninterface", 2, "expected ';'"},
    {"typedef long handle;", 1, "only enum typedefs are supported"},
    {"typedef enum { A = x } E;", 1, "expected an integer"},
    {"[uuid(11111111-2222-3333-4444-555555555555)] library L {\nimport \"x.idl\";\n};", 2,
     "'import' inside a library"},
    {"importlib(\"stdole2.tlb\");", 1, "'importlib' outside a library"},
    {"[] interface IA;", 1, "empty attribute list"},
    {"struct S { long a; };", 1, "expected a declaration, found 'struct'"},
};

// Runs NameTheLineAndTheFault once for every entry in kMalformed.
INSTANTIATE_TEST_SUITE_P(Table, ParserErrors, testing::ValuesIn(kMalformed));

// A comment, an empty ';' and forward declarations of an interface and a dispinterface add no
// interfaces and no library.
TEST(Parser, AcceptsEmptyAndForwardDeclarations) {
    IdlFile file = Parser("// nothing\ninterface IA;\n;\ndispinterface D;\n").parse();
    EXPECT_TRUE(file.interfaces.empty());
    EXPECT_FALSE(file.library);
}

} // namespace
