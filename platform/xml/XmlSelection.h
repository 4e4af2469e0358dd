// XPath selection from a node: the nodes an expression selects, in document order.
#pragma once

#include "platform/xml/XmlTree.h"

#include <optional>
#include <string>
#include <vector>

namespace sarnet::xml {

class XmlSelection {
public:
    // std::nullopt for an expression that is not valid XPath or does not give nodes.
    static std::optional<std::vector<xmlNodePtr>> select(const XmlTree& tree, xmlNodePtr from,
                                                         const std::string& expressionUtf8);
};

} // namespace sarnet::xml
