// Builds the DISPPARAMS of an Invoke from arguments given in declaration order, and frees
// them afterwards.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

#include <vector>

namespace sarnet::com::test {

class DispatchArgs {
public:
    DispatchArgs() = default;
    ~DispatchArgs();
    DispatchArgs(const DispatchArgs&) = delete;
    DispatchArgs& operator=(const DispatchArgs&) = delete;

    DispatchArgs& i4(LONG value);
    DispatchArgs& i2(SHORT value);
    DispatchArgs& r8(DOUBLE value);
    DispatchArgs& boolean(VARIANT_BOOL value);
    DispatchArgs& bstr(const OLECHAR* value);
    DispatchArgs& unknown(IUnknown* value);
    DispatchArgs& dispatch(IDispatch* value);
    DispatchArgs& empty();
    // The marker of an argument left out.
    DispatchArgs& missing();
    // Any prepared VARIANT, which the builder then owns.
    DispatchArgs& add(const VARIANT& value);
    // Makes the last argument the named property-put value.
    DispatchArgs& namedPut();
    DispatchArgs& named(DISPID id);

    DISPPARAMS* params();

private:
    std::vector<VARIANT> m_values; // declaration order
    std::vector<VARIANT> m_reversed;
    std::vector<DISPID> m_names;
    DISPPARAMS m_params{};
};

} // namespace sarnet::com::test
