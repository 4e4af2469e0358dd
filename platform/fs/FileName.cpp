/*
 * Compares and matches file names without regard to case. Each UTF-8 name is decoded into code
 * points and folded to upper case, and the folded sequences are compared, ordered or matched
 * against a glob pattern. Malformed bytes survive decoding as distinct values, so no input fails
 * to compare. lessIgnoreCase breaks ties on the raw bytes, so names that differ only in case still
 * have a fixed order.
 */
#include "platform/fs/FileName.h"

#include <algorithm>

namespace sarnet {
namespace {

// One code point from UTF-8; a malformed byte stands for itself (as a lone surrogate value,
// which no valid name holds) so that any name still compares.
char32_t decodeOne(std::string_view s, std::size_t& i) {
    // Each call advances i past the bytes it used, at least one, so the caller's loop always moves
    // forward. For example, a stray byte 0xFF comes back as 0xDCFF.
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    char32_t cp = lead;
    if (lead >= 0xC0 && lead < 0xE0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        extra = 3;
        cp = lead & 0x07;
    } else if (lead >= 0x80) {
        ++i;
        return 0xDC00 + lead;
    }
    // A lead byte whose continuation bytes run past the end counts as malformed. A plain ASCII
    // byte, with extra 0, passes.
    if (i + extra >= s.size()) {
        ++i;
        return extra == 0 ? cp : 0xDC00 + lead;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xDC00 + lead;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// Upper case for the letters file names on this platform use: ASCII, Latin-1 and the
// Latin Extended-A pairs.
char32_t fold(char32_t c) {
    if (c >= 'a' && c <= 'z') {
        return c - 0x20;
    }
    // Latin-1 lower case letters sit 0x20 above their upper case, for example 0xE4 to 0xC4. 0xF7
    // is excluded because it is not a letter.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return c - 0x20;
    }
    if (c == 0xFF) {
        return 0x178;
    }
    // In most of Latin Extended-A the upper case letter is even and the lower case odd, so 0x101
    // folds to 0x100. The excluded values are not folded.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
        c != 0x17F) {
        // In these two ranges the pairs start on an odd value, so the lower case letter is even:
        // 0x13A folds to 0x139.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper) {
            return (c % 2 == 0) ? c - 1 : c;
        }
        return (c % 2 == 1) ? c - 1 : c;
    }
    return c;
}

// A star records where it stood in both strings. On a mismatch the star absorbs one more name
// character and matching resumes just after it, so each star tries every length in turn.
bool matchFrom(const std::u32string& p, std::size_t pi, const std::u32string& n, std::size_t ni) {
    // Iterative glob match with backtracking to the last star.
    std::size_t starP = std::u32string::npos;
    std::size_t starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == U'*') {
            starP = pi++;
            starN = ni;
        } else if (starP != std::u32string::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') {
        ++pi;
    }
    // A trailing ".*" (or ".") also matches a name without extension.
    if (pi < p.size() && p[pi] == U'.') {
        std::size_t rest = pi + 1;
        while (rest < p.size() && p[rest] == U'*') {
            ++rest;
        }
        if (rest == p.size()) {
            return true;
        }
    }
    return pi == p.size();
}

} // namespace

std::u32string FileName::foldedCodePoints(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        out.push_back(fold(decodeOne(utf8, i)));
    }
    return out;
}

bool FileName::equalIgnoreCase(std::string_view a, std::string_view b) {
    return a == b || foldedCodePoints(a) == foldedCodePoints(b);
}

bool FileName::lessIgnoreCase(std::string_view a, std::string_view b) {
    const auto foldedA = foldedCodePoints(a);
    const auto foldedB = foldedCodePoints(b);
    // Equal folded names fall back to comparing raw bytes, which keeps the order strict.
    return foldedA != foldedB ? foldedA < foldedB : a < b;
}

bool FileName::matches(std::string_view pattern, std::string_view name) {
    // Both of these patterns match any name, including names without an extension, so the glob
    // match is skipped for them.
    if (pattern == "*.*" || pattern == "*") {
        return true;
    }
    return matchFrom(foldedCodePoints(pattern), 0, foldedCodePoints(name), 0);
}

bool FileName::hasInvalidCharacter(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        // Bytes of 0x80 and above, which make up UTF-8 sequences, pass, because the cast makes
        // them unsigned.
        return static_cast<unsigned char>(c) < 0x20 ||
               std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
    });
}

bool FileName::hasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

} // namespace sarnet
