// Loading documents from paths and URLs, and what a document must never fetch.
#include "DomFixture.h"

#include "platform/inet/tests/LoopbackServer.h"

#include <atomic>
#include <filesystem>
#include <fstream>

namespace sarnet::xml::test {

namespace {

// Each test starts with menu.xml already written under "Web Client" on the prefix's C: drive, so
// the path and URL tests have a real file to reach.
class DomLoadTest : public DomFixture {
protected:
    // DomFixture::SetUp runs first, because the folder and file are placed under m_prefix.
    void SetUp() override {
        DomFixture::SetUp();
        // The folder is created first because std::ofstream does not create folders. Without it
        // the write below would fail silently: a failed ofstream only sets failbit and throws
        // nothing.
        std::filesystem::create_directories(m_prefix.driveC() / "Web Client");
        write("Web Client/menu.xml", m_menu);
    }
    void write(const std::string& name, const std::string& content) {
        // Binary mode keeps CRLF line ends and raw UTF-8 or UTF-16 bytes as given. The temporary
        // stream is flushed and closed at the end of this statement, so the file is complete
        // before the next load.
        std::ofstream(m_prefix.driveC() / name, std::ios::binary) << content;
    }

    // The on-disk menu has CRLF line ends, a tab before <item> and é stored as its two UTF-8
    // bytes. It checks that the declared encoding is honoured.
    const std::string m_menu = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<menu>\r\n"
                               "\t<item>Reinstall \xC3\xA9</item>\r\n</menu>\r\n";
    // This is the serialization xml() must return for m_menu. The declaration has lost its
    // encoding attribute, whitespace-only text between elements is gone, and é is one UTF-16 unit.
    const std::u16string m_menuXml = u"<?xml version=\"1.0\"?>\r\n<menu><item>Reinstall "
                                     u"\u00e9</item></menu>\r\n";
};

TEST_F(DomLoadTest, WindowsPathsAndFileUrlsThroughThePrefix) {
    for (const char16_t* location :
         {u"C:\\Web Client\\menu.xml", u"c:/web client/MENU.XML",
          u"file:///C:/Web%20Client/menu.xml", u"file://C:\\Web Client\\menu.xml"}) {
        // On failure only the length of reason() is printed, since it is a UTF-16 string.
        ASSERT_EQ(load(location), VARIANT_TRUE) << reason().size();
        EXPECT_EQ(xml(), m_menuXml);
    }
}

TEST_F(DomLoadTest, Utf16FileWithByteOrderMark) {
    // FF FE is the little-endian UTF-16 byte order mark. Each ASCII character is then followed by
    // a zero byte, which is its little-endian UTF-16 code unit.
    std::string bytes = "\xFF\xFE";
    for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>x</a>")) {
        bytes += c;
        bytes += '\0';
    }
    write("utf16.xml", bytes);
    ASSERT_EQ(load(u"C:\\utf16.xml"), VARIANT_TRUE);
    EXPECT_EQ(xml(), u"<?xml version=\"1.0\"?>\r\n<a>x</a>\r\n");
}

TEST_F(DomLoadTest, MissingFilesAndFoldersFailWithNotFound) {
    // Cases are a missing file, a missing folder, a folder itself, another drive letter, an empty
    // string and a file URL to a missing file. Each must return VARIANT_FALSE with a negative
    // error code and a non-empty reason.
    for (const char16_t* location :
         {u"C:\\Web Client\\none.xml", u"C:\\nowhere\\menu.xml", u"C:\\Web Client", u"Q:\\menu.xml",
          u"", u"file:///C:/Web%20Client/none.xml"}) {
        EXPECT_EQ(load(location), VARIANT_FALSE);
        EXPECT_LT(errorCode(), 0);
        EXPECT_FALSE(reason().empty());
    }
}

TEST_F(DomLoadTest, MalformedFileGivesReasonAndLine) {
    write("bad.xml", "<menu>\n<item>\n</menu>\n");
    EXPECT_EQ(load(u"C:\\bad.xml"), VARIANT_FALSE);
    LONG line = 0;
    parseError()->get_line(&line);
    EXPECT_EQ(line, 3);
    // The reason is narrowed char by char only for the failure message.
    EXPECT_NE(reason().find(u"item"), std::u16string::npos)
        << std::string(reason().begin(), reason().end());
}

TEST_F(DomLoadTest, HttpDocumentsAndErrorPages) {
    sarnet::test::LoopbackServer server;
    server.routes().Get("/menu.xml", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_menu, "text/xml");
    });
    // The 404 route still returns a body. load must fail on the status and must not parse the HTML
    // page.
    server.routes().Get("/gone.xml", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("<html><body>Not Found</body></html>", "text/html");
    });
    server.start();
    const std::string url = server.url("/menu.xml");
    // The loopback URL is ASCII, so widening it char by char gives the same text as UTF-16.
    ASSERT_EQ(load(std::u16string(url.begin(), url.end())), VARIANT_TRUE);
    EXPECT_EQ(xml(), m_menuXml);

    const std::string gone = server.url("/gone.xml");
    EXPECT_EQ(load(std::u16string(gone.begin(), gone.end())), VARIANT_FALSE);
    EXPECT_LT(errorCode(), 0);
}

TEST_F(DomLoadTest, ExternalEntitiesAndDtdsAreNeverFetched) {
    write("secret.txt", "TOP-SECRET");
    std::atomic<int> fetched{0};
    sarnet::test::LoopbackServer server;
    // The ".*" route matches every path, so any request of any kind raises fetched.
    server.routes().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++fetched;
        res.set_content("<!ENTITY remote \"REMOTE\">", "application/xml-dtd");
    });
    server.start();
    const std::string dtd = server.url("/evil.dtd");
    const std::string secret = (m_prefix.driveC() / "secret.txt").string();
    // The four documents use, in order, an external general entity by file URL, the same by HTTP,
    // an external DTD subset, and a parameter entity whose DTD would declare &remote;.
    const std::string documents[] = {
        "<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + secret + "\">]><a>&s;</a>",
        "<!DOCTYPE a [<!ENTITY s SYSTEM \"" + dtd + "\">]><a>&s;</a>",
        "<!DOCTYPE a SYSTEM \"" + dtd + "\"><a>x</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><a>&remote;</a>",
    };
    for (const std::string& document : documents) {
        write("doc.xml", document);
        // The result is ignored. Failing to load and loading with the entities unresolved are both
        // accepted; only leaked content or a request fails the test.
        load(u"C:\\doc.xml");
        BSTR text = nullptr;
        m_doc->get_text(&text);
        // Both the serialization and the text content are searched, so a value reaching either one
        // is caught.
        const std::u16string all = xml() + DomFixture::text(com::BString::adopt(text).get());
        EXPECT_EQ(all.find(u"TOP-SECRET"), std::u16string::npos) << document;
        EXPECT_EQ(all.find(u"REMOTE"), std::u16string::npos) << document;
    }
    // Zero requests must have reached the server after all four documents, covering the DTD case
    // where nothing would show in the text.
    EXPECT_EQ(fetched.load(), 0);
}

} // namespace

} // namespace sarnet::xml::test
