// A C stream over an open file. In text mode a line feed is written as carriage return and
// line feed, and read back as a line feed; Ctrl+Z ends the text when reading.
#pragma once

#include "platform/fs/FileObject.h"

#include <cstdio>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace sarnet {

class TextStream {
public:
    // The stream owns the file from here on; nullptr (errno set) when no stream can be made.
    static FILE* open(std::shared_ptr<FileObject> file, bool text, const char* mode);

private:
    TextStream(std::shared_ptr<FileObject> file, bool text);

    static ssize_t read(void* cookie, char* buffer, size_t size);
    static ssize_t write(void* cookie, const char* buffer, size_t size);
    static int seek(void* cookie, off64_t* offset, int whence);
    static int close(void* cookie);

    ssize_t readText(char* buffer, size_t size);
    bool writeAll(const char* data, size_t size);
    // The next byte of the file, -1 at the end, -2 on a failure.
    int nextByte();
    int peekByte();

    std::shared_ptr<FileObject> m_file;
    bool m_text;
    bool m_ended = false;
    std::vector<char> m_raw;
    std::size_t m_rawPos = 0;
};

} // namespace sarnet
