// The document from strings: its text, XPath selection, and parse errors of malformed input.
#include "DomFixture.h"

#include <ostream>

namespace sarnet::xml::test {

namespace {

class DomDocumentTest : public DomFixture {
protected:
    // get_text of a node; the test fails unless the getter returns S_OK.
    std::u16string textOf(IXMLDOMNode* node) {
        return take([&](BSTR* out) { return node->get_text(out); });
    }
};

// The repeated declaration drops the ISO-8859-1 encoding, and the comment and the root each end
// with CR LF. Blank text between elements is gone, while &amp; and the CDATA section come back as
// written.
TEST_F(DomDocumentTest, XmlRepeatsDeclarationWithoutEncodingAndEndsLinesWithCrLf) {
    ASSERT_EQ(loadXml(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- c -->\n"
                      u"<menu>\n  <item id=\"1\">Reinstall &amp; go</item>\n"
                      u"  <item id=\"2\"><![CDATA[<Remove>]]></item>\n</menu>\n"),
              VARIANT_TRUE);
    EXPECT_EQ(xml(), u"<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<menu><item id=\"1\">Reinstall "
                     u"&amp; go</item><item id=\"2\"><![CDATA[<Remove>]]></item></menu>\r\n");
    EXPECT_EQ(errorCode(), 0);
}

// Without a declaration, only the root line is written. Non-ASCII characters survive the trip
// through UTF-8, and single quotes come back as double quotes.
TEST_F(DomDocumentTest, XmlOfDocumentWithoutDeclarationHasNone) {
    ASSERT_EQ(loadXml(u"<a x='\u00e9'>\u20ac</a>"), VARIANT_TRUE);
    EXPECT_EQ(xml(), u"<a x=\"\u00e9\">\u20ac</a>\r\n");
}

TEST_F(DomDocumentTest, SelectNodesGivesListWithLengthNextNodeAndText) {
    ASSERT_EQ(loadXml(u"<menu><item id='1'> First </item><group><item id='2'>Second</item>"
                      u"</group><other/></menu>"),
              VARIANT_TRUE);
    com::ComPtr<IXMLDOMNodeList> list;
    com::BString query(u"//item");
    ASSERT_EQ(m_doc->selectNodes(query.get(), list.put()), S_OK);
    LONG length = 0;
    ASSERT_EQ(list->get_length(&length), S_OK);
    // Both items match, including the one nested in group.
    EXPECT_EQ(length, 2);
    std::u16string seen;
    com::ComPtr<IXMLDOMNode> node;
    while (list->nextNode(node.put()) == S_OK)
        seen += textOf(node.get()) + u"|";
    // ' First ' is trimmed to 'First'.
    EXPECT_EQ(seen, u"First|Second|");
    // After the last node, nextNode leaves the out pointer null.
    EXPECT_EQ(node.get(), nullptr);
    // reset starts the list's own iteration again from the first node.
    ASSERT_EQ(list->reset(), S_OK);
    ASSERT_EQ(list->nextNode(node.put()), S_OK);
    EXPECT_EQ(textOf(node.get()), u"First");

    // Relative to a node, and attributes.
    com::ComPtr<IXMLDOMNode> group;
    com::BString groupQuery(u"/menu/group");
    ASSERT_EQ(m_doc->selectSingleNode(groupQuery.get(), group.put()), S_OK);
    com::ComPtr<IXMLDOMNodeList> ids;
    com::BString idQuery(u"item/@id");
    // The query is relative to group, so only item 2's id is selected and index 1 is past the end.
    ASSERT_EQ(group->selectNodes(idQuery.get(), ids.put()), S_OK);
    ASSERT_EQ(ids->get_item(0, node.put()), S_OK);
    EXPECT_EQ(textOf(node.get()), u"2");
    EXPECT_EQ(ids->get_item(1, node.put()), S_FALSE);
    EXPECT_EQ(take([&](BSTR* out) { return group->get_nodeName(out); }), u"group");
    EXPECT_EQ(take([&](BSTR* out) { return group->get_xml(out); }),
              u"<group><item id=\"2\">Second</item></group>");
}

// An empty match is not an error: selectNodes succeeds with length 0, while selectSingleNode
// reports S_FALSE.
TEST_F(DomDocumentTest, SelectionsThatFindNothingOrAreNotXPath) {
    ASSERT_EQ(loadXml(u"<a/>"), VARIANT_TRUE);
    com::ComPtr<IXMLDOMNodeList> list;
    com::BString none(u"//b");
    ASSERT_EQ(m_doc->selectNodes(none.get(), list.put()), S_OK);
    LONG length = -1;
    list->get_length(&length);
    EXPECT_EQ(length, 0);
    com::ComPtr<IXMLDOMNode> node;
    EXPECT_EQ(m_doc->selectSingleNode(none.get(), node.put()), S_FALSE);
    // A syntax error, an expression giving a number and an empty expression each fail with E_FAIL
    // and leave the list null.
    for (const char16_t* bad : {u"//[", u"count(//a)", u""}) {
        com::BString query(bad);
        // The first character's code tells which case failed.
        EXPECT_EQ(m_doc->selectNodes(query.get(), list.put()), E_FAIL) << static_cast<int>(bad[0]);
        EXPECT_EQ(list.get(), nullptr);
    }
}

// A node keeps its own tree alive, so b still reads after a new load replaced the tree and the
// document itself was released.
TEST_F(DomDocumentTest, NodesOutliveTheDocumentAndItsNextLoad) {
    ASSERT_EQ(loadXml(u"<a><b>kept</b></a>"), VARIANT_TRUE);
    com::ComPtr<IXMLDOMNode> b;
    com::BString query(u"//b");
    ASSERT_EQ(m_doc->selectSingleNode(query.get(), b.put()), S_OK);
    ASSERT_EQ(loadXml(u"<other/>"), VARIANT_TRUE);
    m_doc.reset();
    EXPECT_EQ(textOf(b.get()), u"kept");
}

// line is the line the parse error must report for this input.
struct MalformedCase {
    const char* name;
    const char16_t* xml;
    LONG line;
};

// Lets gtest print a case by its name.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class MalformedXml : public DomFixture, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedXml, FailsWithReasonAndLineAndLeavesDocumentEmpty) {
    // A valid document is loaded first, so the final check shows that a failed load leaves an
    // empty document, not the previous tree.
    ASSERT_EQ(loadXml(u"<previous/>"), VARIANT_TRUE);
    EXPECT_EQ(loadXml(GetParam().xml), VARIANT_FALSE);
    EXPECT_NE(errorCode(), 0);
    EXPECT_FALSE(reason().empty());
    LONG line = 0;
    parseError()->get_line(&line);
    EXPECT_EQ(line, GetParam().line);
    EXPECT_EQ(xml(), u"");
}

const MalformedCase kMalformed[] = {
    {"Empty", u"", 1},
    {"UnclosedElement", u"<a>\n<b>\n</a>", 3},
    {"TwoRoots", u"<a/>\n<b/>", 2},
    {"TextOnly", u"just text", 1},
    {"BadAttribute", u"<a>\n\n<b x=1/></a>", 3},
    {"UndeclaredEntity", u"<a>&nope;</a>", 1},
    {"DeclarationNotFirst", u"\n<?xml version=\"1.0\"?><a/>", 2},
};

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedXml, testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DomDocumentTest, EntityExpansionBombIsRefusedNotExpanded) {
    // Entity a is 10 characters, and each of b to k holds ten references to the one before. That
    // makes &k; worth 10 to the 11th characters, so the load must fail with a reason rather than
    // expand it.
    std::u16string bomb = u"<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
    char16_t previous = u'a';
    for (char16_t e = u'b'; e <= u'k'; ++e) {
        bomb += u"<!ENTITY ";
        bomb += e;
        bomb += u" \"";
        for (int i = 0; i < 10; ++i) {
            bomb += u'&';
            bomb += previous;
            bomb += u';';
        }
        bomb += u"\">";
        previous = e;
    }
    bomb += u"]><l>&k;</l>";
    EXPECT_EQ(loadXml(bomb), VARIANT_FALSE);
    EXPECT_FALSE(reason().empty());
}

TEST_F(DomDocumentTest, NullArgumentsAreRefused) {
    VARIANT_BOOL ok = VARIANT_TRUE;
    // A null string is a failed load rather than a pointer error; only a null result pointer gives
    // E_POINTER.
    EXPECT_EQ(m_doc->loadXML(nullptr, &ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(m_doc->loadXML(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(m_doc->get_xml(nullptr), E_POINTER);
    EXPECT_EQ(m_doc->get_parseError(nullptr), E_POINTER);
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    // A source that is not VT_BSTR is refused as an invalid argument.
    EXPECT_EQ(m_doc->load(number, &ok), E_INVALIDARG);
}

// async starts true, and put_async only changes what get_async reports.
TEST_F(DomDocumentTest, AsyncSettingIsKept) {
    VARIANT_BOOL async = VARIANT_FALSE;
    ASSERT_EQ(m_doc->get_async(&async), S_OK);
    EXPECT_EQ(async, VARIANT_TRUE);
    ASSERT_EQ(m_doc->put_async(VARIANT_FALSE), S_OK);
    m_doc->get_async(&async);
    EXPECT_EQ(async, VARIANT_FALSE);
}

} // namespace

} // namespace sarnet::xml::test
