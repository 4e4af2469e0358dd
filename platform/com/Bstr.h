// BSTR allocation. A BSTR points at the first character; the byte length is kept in the four
// bytes before it and a zero character follows the last one. Embedded zeros are allowed, and a
// null BSTR counts as the empty string everywhere.
#pragma once

#include "platform/com/ComTypes.h"

SARNET_API BSTR SysAllocString(const OLECHAR* psz);
SARNET_API BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
SARNET_API BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
SARNET_API INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
SARNET_API INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
SARNET_API void SysFreeString(BSTR bstrString);
SARNET_API UINT SysStringLen(BSTR pbstr);
SARNET_API UINT SysStringByteLen(BSTR bstr);
