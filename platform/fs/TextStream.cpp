/*
 * Adapts a FileObject to a C FILE through fopencookie; the four static callbacks get the
 * TextStream as their cookie and forward to its members. In binary mode reads and writes go
 * straight to the descriptor. In text mode reads pass through a 4096-byte read-ahead buffer
 * (m_raw, m_rawPos) that folds CR LF into LF and stops at Ctrl+Z, and writes expand LF into CR LF.
 * Writes and seeks drop the read-ahead and pull the descriptor back by its unread bytes, so
 * reading, writing and positioning agree. Close deletes the TextStream, releasing its reference to
 * the file.
 */
#include "platform/fs/TextStream.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace sarnet {

FILE* TextStream::open(std::shared_ptr<FileObject> file, bool text, const char* mode) {
    auto* stream = new TextStream(std::move(file), text);
    const cookie_io_functions_t functions{&TextStream::read, &TextStream::write, &TextStream::seek,
                                          &TextStream::close};
    FILE* result = ::fopencookie(stream, mode, functions);
    // When fopencookie fails no callback ever runs, so close will never delete the cookie and it
    // has to be freed here.
    if (result == nullptr) {
        delete stream;
        return nullptr;
    }
    // Unbuffered, so that positions the stream reports are positions in the file even where
    // line ends change length; the file object reads ahead on its own.
    if (text) {
        ::setvbuf(result, nullptr, _IONBF, 0);
    }
    return result;
}

TextStream::TextStream(std::shared_ptr<FileObject> file, bool text)
    : m_file(std::move(file)), m_text(text) {}

ssize_t TextStream::read(void* cookie, char* buffer, size_t size) {
    auto* self = static_cast<TextStream*>(cookie);
    if (!self->m_file->canRead()) {
        errno = EBADF;
        return -1;
    }
    // Binary reads bypass m_raw, so in this mode the buffer stays empty and seek's SEEK_CUR
    // adjustment is zero.
    if (!self->m_text) {
        ssize_t n = 0;
        // A read interrupted by a signal is retried; any other failure returns -1 with errno left
        // by read.
        do {
            n = ::read(self->m_file->descriptor(), buffer, size);
        } while (n < 0 && errno == EINTR);
        return n;
    }
    return self->readText(buffer, size);
}

int TextStream::nextByte() {
    const int c = peekByte();
    if (c >= 0) {
        ++m_rawPos;
    }
    return c;
}

int TextStream::peekByte() {
    // The buffer is empty at first and again after every write or seek, so the first peek after
    // those always refills it.
    if (m_rawPos == m_raw.size()) {
        m_raw.resize(4096);
        m_rawPos = 0;
        ssize_t n = 0;
        do {
            n = ::read(m_file->descriptor(), m_raw.data(), m_raw.size());
        } while (n < 0 && errno == EINTR);
        // On end of file or failure the buffer is left empty, so the next peek asks the descriptor
        // again.
        m_raw.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        if (n <= 0) {
            return n == 0 ? -1 : -2;
        }
    }
    return static_cast<unsigned char>(m_raw[m_rawPos]);
}

ssize_t TextStream::readText(char* buffer, size_t size) {
    size_t n = 0;
    while (n < size && !m_ended) {
        int c = nextByte();
        if (c == -2) {
            // Bytes already copied are returned as a short read; only with none copied does -1
            // report the failure, with errno from read.
            return n > 0 ? static_cast<ssize_t>(n) : -1;
        }
        if (c == -1) {
            break;
        }
        // Ctrl+Z ends the text for good: m_ended keeps every later read at 0 bytes until a
        // successful seek clears it.
        if (c == 0x1A) {
            m_ended = true;
            break;
        }
        // Only a CR directly followed by LF collapses: "a\r\nb" yields "a\nb", 3 bytes, while a
        // lone CR is kept. The peek may refill the buffer, so a pair split across two refills
        // still joins.
        if (c == '\r' && peekByte() == '\n') {
            c = nextByte();
        }
        buffer[n++] = static_cast<char>(c);
    }
    return static_cast<ssize_t>(n);
}

bool TextStream::writeAll(const char* data, size_t size) {
    while (size > 0) {
        // write may store fewer bytes than asked; the loop moves past what was stored, and a zero
        // or failed write ends it with false.
        const ssize_t n = ::write(m_file->descriptor(), data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

ssize_t TextStream::write(void* cookie, const char* buffer, size_t size) {
    auto* self = static_cast<TextStream*>(cookie);
    if (!self->m_file->canWrite()) {
        errno = EBADF;
        return -1;
    }
    // Bytes read ahead are given back so that the write lands where the reader stopped.
    if (const auto unread = self->m_raw.size() - self->m_rawPos; unread > 0) {
        ::lseek(self->m_file->descriptor(), -static_cast<off_t>(unread), SEEK_CUR);
        // Example: 4096 bytes read ahead and 100 handed out leave 3996 unread, so the descriptor
        // moves back 3996 to byte 100, where the reader stands.
        self->m_raw.clear();
        self->m_rawPos = 0;
    }
    if (!self->m_text) {
        // The caller's count is returned, not the number of bytes stored, so stdio sees its whole
        // request as done.
        return self->writeAll(buffer, size) ? static_cast<ssize_t>(size) : -1;
    }
    std::string translated;
    // Reserves room for one added CR per 16 bytes; more line feeds than that just grow the string.
    translated.reserve(size + size / 16);
    for (size_t i = 0; i < size; ++i) {
        if (buffer[i] == '\n') {
            translated += '\r';
        }
        translated += buffer[i];
    }
    // "x\ny" goes out as "x\r\ny", four bytes, yet 3 is reported back.
    return self->writeAll(translated.data(), translated.size()) ? static_cast<ssize_t>(size) : -1;
}

int TextStream::seek(void* cookie, off64_t* offset, int whence) {
    auto* self = static_cast<TextStream*>(cookie);
    off64_t target = *offset;
    if (whence == SEEK_CUR) {
        // The file's own position is ahead of the reader by what was read ahead.
        target -= static_cast<off64_t>(self->m_raw.size() - self->m_rawPos);
    }
    // Example: ftell asks for SEEK_CUR 0; with 4096 bytes buffered and 100 handed out the target
    // is -3996, which lands the descriptor on byte 100.
    const off64_t result = ::lseek64(self->m_file->descriptor(), target, whence);
    if (result < 0) {
        return -1;
    }
    // After a successful move the read-ahead no longer matches the position and an earlier Ctrl+Z
    // no longer applies; on failure all three stay as they were.
    self->m_raw.clear();
    self->m_rawPos = 0;
    self->m_ended = false;
    *offset = result;
    return 0;
}

int TextStream::close(void* cookie) {
    // Reached from fclose; after a successful open this is the one place the TextStream and its
    // file reference are released.
    delete static_cast<TextStream*>(cookie);
    return 0;
}

} // namespace sarnet
