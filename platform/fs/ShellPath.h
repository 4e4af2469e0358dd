// Path string helpers of the shell: they work on the text of a path, except PathFileExistsA.
#pragma once

#include "platform/base/Types.h"

// Cuts the last name (and its backslash) off; a root ("C:\", "\") stays. TRUE when something
// was removed.
SARNET_API BOOL PathRemoveFileSpecA(LPSTR path);
SARNET_API BOOL PathFileExistsA(LPCSTR path);
// Joins `more` to `path` (a buffer of MAX_PATH) with one backslash; FALSE when the result
// would not fit.
SARNET_API BOOL PathAppendA(LPSTR path, LPCSTR more);
