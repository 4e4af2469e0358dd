// A registry script in the registrar's syntax, parsed into the keys and values it names.
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {00000000-0000-0000-0000-000000000000} = s 'Sample Class'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// Tokens are separated by white space; a token in single quotes may hold any character, with
// '' standing for one quote. Unquoted, `{`, `}` and `=` are punctuation and ForceRemove,
// NoRemove, Delete and val (in any case) are flags; quoted, every token is a plain name.
// Value types: s (REG_SZ), d (REG_DWORD, decimal or 0x hex), b (REG_BINARY, pairs of hex
// digits). %NAME% in names and values is replaced by the caller's value of NAME (names match
// without regard to case); %% stands for one %.
//
// Parsing is complete before anything is applied, so that a malformed script changes nothing.
#pragma once

#include "platform/base/Types.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sarnet::com {

class RegistrarScript {
public:
    enum class ValueType { String, Dword, Binary };

    struct Value {
        ValueType type = ValueType::String;
        // The bytes as the registry stores them: a string with its terminating NUL, a DWORD
        // in little-endian order, binary data as written.
        std::vector<BYTE> data;
    };

    struct NamedValue {
        std::string name;
        Value value;
    };

    enum class KeyFlag {
        None,
        ForceRemove, // removed with its subtree and created anew when registering
        NoRemove,    // kept when unregistering (its subkeys are still processed)
        Delete,      // removed with its subtree when registering; nothing when unregistering
    };

    struct Key {
        std::string name;
        KeyFlag flag = KeyFlag::None;
        std::optional<Value> defaultValue;
        std::vector<NamedValue> values;
        std::vector<Key> subkeys;
    };

    enum class RootKey {
        ClassesRoot,
        CurrentUser,
        LocalMachine,
        Users,
        PerformanceData,
        CurrentConfig,
        DynData,
    };

    struct Root {
        RootKey root = RootKey::ClassesRoot;
        std::vector<Key> subkeys;
    };

    // Pairs of replacement name and value; a name occurs once, matched without regard to case.
    using Replacements = std::vector<std::pair<std::string, std::string>>;

    // Parses `text`. On failure `error` says what is wrong and on which line, and the result is
    // empty.
    static std::optional<RegistrarScript>
    parse(std::string_view text, const Replacements& replacements, std::string& error);

    const std::vector<Root>& roots() const { return m_roots; }

    // Replacement names, like keywords and root keys, match without regard to (ASCII) case.
    static bool sameName(std::string_view a, std::string_view b);

private:
    std::vector<Root> m_roots;
};

} // namespace sarnet::com
