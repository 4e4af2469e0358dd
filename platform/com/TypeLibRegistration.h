// Makes a module's generated type library known to the process, so that LoadTypeLib can find it
// from the module's path. idlgen emits one static TypeLibRegistration per library; it lives as
// long as the module stays loaded.
#pragma once

#include <filesystem>
#include <vector>

namespace sarnet::com {

struct TypeLibDescriptor;

class TypeLibRegistration {
public:
    explicit TypeLibRegistration(const TypeLibDescriptor* library);
    ~TypeLibRegistration();
    TypeLibRegistration(const TypeLibRegistration&) = delete;
    TypeLibRegistration& operator=(const TypeLibRegistration&) = delete;

    // The libraries registered by the module at `modulePath` (any path naming the same file).
    static std::vector<const TypeLibDescriptor*> forModule(const std::filesystem::path& modulePath);

private:
    const TypeLibDescriptor* m_library;
};

} // namespace sarnet::com
