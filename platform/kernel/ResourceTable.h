// The table of resources that sarnet_embed_resources() builds into a module. The module
// exports it as SarnetResourceTable; FindResource finds it through the module handle.
// A type or name is either a number (the *Name field is null) or an upper-case string.
#pragma once

#define SARNET_RESOURCE_TABLE_SYMBOL "SarnetResourceTable"

struct SarnetResourceEntry {
    unsigned typeId;
    const char* typeName;
    unsigned nameId;
    const char* nameName;
    const unsigned char* begin;
    const unsigned char* end;
};
// The table ends with an entry whose begin is null.
