/*
 * Evaluates an XPath expression against a parsed tree from a chosen context node and returns the
 * libxml2 nodes it selects. The nodes belong to the tree, so they stay valid after the XPath
 * result is freed.
 */
#include "platform/xml/XmlSelection.h"

#include <libxml/xpath.h>

#include <memory>

namespace sarnet::xml {

namespace {

struct ContextDeleter {
    void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};
struct ObjectDeleter {
    void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};

// Bad expressions are reported by the result, not printed.
void ignoreError(void*, xmlErrorPtr) {}

} // namespace

std::optional<std::vector<xmlNodePtr>> XmlSelection::select(const XmlTree& tree, xmlNodePtr from,
                                                            const std::string& expressionUtf8) {
    std::unique_ptr<xmlXPathContext, ContextDeleter> context(xmlXPathNewContext(tree.doc()));
    if (!context)
        return std::nullopt;
    // Relative expressions such as item/@id are evaluated from this node.
    context->node = from;
    context->error = ignoreError;
    std::unique_ptr<xmlXPathObject, ObjectDeleter> result(xmlXPathEvalExpression(
        reinterpret_cast<const xmlChar*>(expressionUtf8.c_str()), context.get()));
    // A syntax error gives no result and count(//a) gives a number; both end as nullopt.
    if (!result || result->type != XPATH_NODESET)
        return std::nullopt;
    std::vector<xmlNodePtr> nodes;
    const xmlNodeSetPtr set = result->nodesetval;
    // An empty match gives an empty vector, not nullopt, and nodesetval may be null in that case.
    for (int i = 0; set && i < set->nodeNr; ++i) {
        // Namespace entries are copies owned by the result, not nodes of the tree.
        if (set->nodeTab[i]->type != XML_NAMESPACE_DECL)
            nodes.push_back(set->nodeTab[i]);
    }
    return nodes;
}

} // namespace sarnet::xml
