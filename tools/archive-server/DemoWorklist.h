// The worklist the fixture server hands out on POST /worklist.
#pragma once

#include <string>

namespace sarnet::tools {

class DemoWorklist {
public:
    // A JSON object: "columns" (header texts), "properties" (merge and sort kind per column)
    // and "rows", the flat array a page passes to InsertTable: each row is its key followed
    // by one value per column. Status cells carry icon markup.
    static std::string json();
};

} // namespace sarnet::tools
