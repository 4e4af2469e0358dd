// Extraction of a downloaded cabinet archive into its own directory.
#pragma once

#include "platform/base/Types.h"

#include <string>

enum ExtractionResult : WORD {
    EXTRACTION_OK = 0,
    EXTRACTION_FILE_FAILED = 1,    // at least one file was not extracted
    EXTRACTION_CABINET_FAILED = 2, // the cabinet could not be read
    EXTRACTION_NO_CABINET = 3,     // the cabinet does not exist, or its path names no directory
};

// Extracts every file of the cabinet at path (a Windows path) next to it, overwriting files of
// the same name. An entry whose name would leave that directory ("..", a drive, a leading
// separator) is not extracted and counts as a failed file. Extractions in one process take
// turns.
WORD ExtractCabinet(const std::string& path);
