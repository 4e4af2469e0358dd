/*
 * Turns bytes or already-decoded text into either an owned XmlTree or a ParseFailure. Both entry
 * points run the same parse and differ only in whether an encoding is forced. A per-parse handler
 * keeps the first real error, so the failure reports its reason, line and column. On success the
 * tree also records whether the input began with an XML declaration, which its serialisation
 * repeats.
 */
#include "platform/xml/XmlParser.h"

#include "platform/base/Errors.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <memory>
#include <mutex>

namespace sarnet::xml {

namespace {

// NONET stops network fetches and NOBLANKS drops blank text between elements. NOERROR and
// NOWARNING stop libxml2 from printing diagnostics.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct ContextDeleter {
    void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};

std::string trimmedMessage(const char* message) {
    std::string text = message ? message : "";
    // A null, empty or all-blank message falls back to a generic one, so the reason is not empty.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "The document is not well-formed." : text;
}

// Keeps the first error of a parse: later ones often only follow from it.
void keepFirstError(void* userData, xmlErrorPtr error) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    // _private points at parse's local xmlError. Only the first error at error level or above is
    // copied, since code stays XML_ERR_OK until then.
    auto* first = static_cast<xmlError*>(context->_private);
    if (first && error && error->level >= XML_ERR_ERROR && first->code == XML_ERR_OK)
        xmlCopyError(error, first);
}

} // namespace

XmlParser::Result XmlParser::parseBytes(std::string_view bytes, std::string_view url) {
    return parse(bytes, url, nullptr);
}

XmlParser::Result XmlParser::parseUtf8Text(std::string_view utf8) {
    return parse(utf8, {}, "UTF-8");
}

XmlParser::Result XmlParser::parse(std::string_view bytes, std::string_view url,
                                   const char* encoding) {
    static std::once_flag initialised;
    // libxml2's global setup runs once per process, even when several threads parse.
    std::call_once(initialised, [] { xmlInitParser(); });

    ParseFailure failure;
    failure.url = std::string(url);
    failure.errorCode = E_FAIL;
    // xmlCtxtReadMemory takes an int size.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        failure.reason = "The document is too large.";
        return failure;
    }
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
    if (!context) {
        failure.errorCode = E_OUTOFMEMORY;
        failure.reason = "Not enough memory to parse the document.";
        return failure;
    }
    xmlError firstError{};
    context->_private = &firstError;
    // The handler receives userData, so pointing it at the context lets keepFirstError reach
    // firstError through _private.
    context->userData = context.get();
    context->sax->serror = keepFirstError;
    // With a forced encoding, IGNORE_ENC makes libxml2 disregard the encoding named in the
    // declaration.
    const int options = kParseOptions | (encoding ? XML_PARSE_IGNORE_ENC : 0);
    xmlDocPtr doc = xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()),
                                      nullptr, encoding, options);
    // A returned doc whose wellFormed flag is false still counts as a failure and is freed below.
    if (doc && context->wellFormed) {
        // xmlCopyError allocates the copied strings, so firstError is reset on each path before it
        // leaves scope.
        xmlResetError(&firstError);
        return std::make_shared<const XmlTree>(doc, startsWithDeclaration(bytes));
    }
    xmlFreeDoc(doc);
    const xmlError* error =
        firstError.code != XML_ERR_OK ? &firstError : xmlCtxtGetLastError(context.get());
    failure.reason = trimmedMessage(error ? error->message : nullptr);
    failure.line = error ? error->line : 0;
    // int2 carries the column of a parser error.
    failure.linePosition = error ? error->int2 : 0;
    xmlResetError(&firstError);
    return failure;
}

bool XmlParser::startsWithDeclaration(std::string_view bytes) {
    auto startsWith = [&](std::string_view prefix) {
        return bytes.substr(0, prefix.size()) == prefix;
    };
    // A leading three-byte mark is skipped. A two-byte mark must then be followed by '<?xml' as
    // 16-bit units in the matching byte order, which is ten bytes.
    if (startsWith("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    using namespace std::string_view_literals;
    if (startsWith("\xFF\xFE"sv))
        return bytes.substr(2, 10) == "<\0?\0x\0m\0l\0"sv;
    if (startsWith("\xFE\xFF"sv))
        return bytes.substr(2, 10) == "\0<\0?\0x\0m\0l"sv;
    // Single-byte text needs white space after '<?xml', so '<?xml-stylesheet ...?>' does not count
    // as a declaration.
    return startsWith("<?xml") && bytes.size() > 5 &&
           (bytes[5] == ' ' || bytes[5] == '\t' || bytes[5] == '\r' || bytes[5] == '\n');
}

} // namespace sarnet::xml
