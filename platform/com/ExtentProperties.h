// A control's persistent properties in a stream: its extent, as the named values "_cx" and
// "_cy" (HIMETRIC). The stream holds a version, a count and, per property, its UTF-16 name and
// a 32-bit value, so that names a later version adds are skipped when read.
#pragma once

#include "platform/com/Stream.h"

namespace sarnet::com {

class ExtentProperties {
public:
    static HRESULT write(IStream* stream, const SIZEL& extent);
    // Reads into `extent` only when the whole record is sound; STG_E_READFAULT for a record
    // that ends early, STG_E_INVALIDHEADER for one that is not ours.
    static HRESULT read(IStream* stream, SIZEL& extent);
    // The bytes write produces.
    static ULONGLONG size();
};

} // namespace sarnet::com
