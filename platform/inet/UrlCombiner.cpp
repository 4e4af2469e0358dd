/*
 * Resolves a relative URL against a base in the WinINet manner. combine first tries the relative
 * text as a URL with its own scheme. Otherwise it parses the base into a Target, resolve merges
 * the reference into it, and assemble removes dot segments, adds a root slash and escapes each
 * part according to the ICU_ flags. For hierarchical schemes, backslashes in paths become slashes
 * before any of this.
 */
#include "platform/inet/UrlCombiner.h"

#include "platform/inet/ParsedUrl.h"
#include "platform/inet/UrlEscaping.h"
#include "platform/inet/WinInet.h"

#include <algorithm>
#include <vector>

namespace sarnet {
namespace {

struct Target {
    std::string scheme;
    bool hasAuthority = false;
    std::string authority;
    std::string path;
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;
};

std::string slashes(std::string_view path, bool hierarchical) {
    std::string out(path);
    if (hierarchical) {
        std::replace(out.begin(), out.end(), '\\', '/');
    }
    return out;
}

Target absolute(const ParsedUrl& url) {
    const bool tree = ParsedUrl::hierarchical(url.scheme);
    Target t;
    t.scheme = url.scheme;
    t.hasAuthority = url.hasAuthority;
    if (url.hasAuthority) {
        t.authority = url.authority;
    }
    t.path = slashes(url.path, tree);
    t.hasQuery = url.hasQuery;
    t.query = url.query;
    t.hasFragment = url.hasFragment;
    t.fragment = url.fragment;
    return t;
}

// Splits a reference that has no scheme into path, query and fragment.
Target reference(std::string_view text, bool hierarchical) {
    // Example: "a\b?x#y" in a hierarchical scheme gives path "a/b", query "x" and fragment "y". A
    // '#' before any '?' makes everything after it the fragment.
    Target r;
    const auto extra = text.find_first_of("?#");
    r.path = slashes(text.substr(0, extra), hierarchical);
    if (extra != std::string_view::npos) {
        std::string_view tail = text.substr(extra);
        if (tail.starts_with('?')) {
            const auto hash = tail.find('#');
            r.hasQuery = true;
            // The query runs from after '?' up to '#'. With tail "?x#y", hash is 2 and a length of
            // 1 gives "x".
            r.query = tail.substr(1, hash == std::string_view::npos ? hash : hash - 1);
            tail = hash == std::string_view::npos ? std::string_view() : tail.substr(hash);
        }
        if (tail.starts_with('#')) {
            r.hasFragment = true;
            r.fragment = tail.substr(1);
        }
    }
    return r;
}

Target resolve(const Target& base, std::string_view relative) {
    const bool tree = ParsedUrl::hierarchical(base.scheme);
    Target t;
    t.scheme = base.scheme;
    if (relative.starts_with("//") || (tree && relative.starts_with("\\\\"))) {
        // Network-path reference: parse it with the base's scheme in front.
        const std::string full = base.scheme + ":" + std::string(relative);
        const auto parsed = ParsedUrl::parse(full);
        return parsed ? absolute(*parsed) : t;
    }
    const Target r = reference(relative, tree);
    t.hasAuthority = base.hasAuthority;
    t.authority = base.authority;
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    if (r.path.empty()) {
        t.path = base.path;
        t.hasQuery = r.hasQuery || base.hasQuery;
        t.query = r.hasQuery ? r.query : base.query;
        return t;
    }
    t.hasQuery = r.hasQuery;
    t.query = r.query;
    if (r.path.starts_with('/')) {
        t.path = r.path;
    } else if (base.hasAuthority && base.path.empty()) {
        t.path = "/" + r.path;
    } else {
        // Drops the base path's last segment before appending the reference; a base path without
        // any '/' is dropped whole.
        const auto slash = base.path.rfind('/');
        t.path =
            (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + r.path;
    }
    return t;
}

// ICU_DECODE takes precedence over ICU_NO_ENCODE, which takes precedence over both encode options.
std::string escape(std::string_view text, DWORD flags) {
    if ((flags & ICU_DECODE) != 0) {
        return UrlEscaping::decode(text);
    }
    if ((flags & ICU_NO_ENCODE) != 0) {
        return std::string(text);
    }
    const auto which = (flags & ICU_ENCODE_SPACES_ONLY) != 0 ? UrlEscaping::Encode::SpacesOnly
                                                             : UrlEscaping::Encode::Unsafe;
    return UrlEscaping::encode(text, which, (flags & ICU_ENCODE_PERCENT) != 0);
}

// The authority is never escaped. The path always follows the caller's flags, while the query and
// fragment are left as they are in browser mode.
std::string assemble(Target t, DWORD flags) {
    const bool tree = ParsedUrl::hierarchical(t.scheme);
    if (tree && (flags & ICU_NO_META) == 0) {
        t.path = UrlCombiner::removeDotSegments(t.path);
    }
    if (tree && t.hasAuthority && t.path.empty()) {
        t.path = "/";
    }
    // Browser mode leaves what follows '?' or '#' as it is.
    const DWORD tailFlags = (flags & ICU_BROWSER_MODE) != 0 ? ICU_NO_ENCODE : flags;
    std::string out = t.scheme + ":";
    if (t.hasAuthority) {
        out += "//" + t.authority;
    }
    out += escape(t.path, flags);
    if (t.hasQuery) {
        out += "?" + escape(t.query, tailFlags);
    }
    if (t.hasFragment) {
        out += "#" + escape(t.fragment, tailFlags);
    }
    return out;
}

} // namespace

// Example: "/a/b/../c/./" gives "/a/c/", and "/a/b/.." gives "/a/". A ".." with nothing left to
// remove is dropped, so "/.." gives "/" and "a/../.." gives "".
std::string UrlCombiner::removeDotSegments(std::string_view path) {
    const bool rooted = path.starts_with('/');
    std::vector<std::string_view> segments;
    size_t pos = rooted ? 1 : 0;
    bool trailingSlash = false;
    // Using <= lets a trailing '/' produce one last empty segment, which keeps that slash in the
    // joined output.
    while (pos <= path.size()) {
        const auto next = path.find('/', pos);
        const std::string_view segment =
            path.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        const bool last = next == std::string_view::npos;
        trailingSlash = false;
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
            trailingSlash = last;
        } else {
            segments.push_back(segment);
        }
        if (last) {
            break;
        }
        pos = next + 1;
    }
    std::string out = rooted ? "/" : "";
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            out += '/';
        }
        out += segments[i];
    }
    if (trailingSlash && !out.empty() && !out.ends_with('/')) {
        out += '/';
    }
    return out;
}

// A relative text that parses with its own scheme replaces the base entirely.
std::string UrlCombiner::combine(std::string_view base, std::string_view relative, DWORD flags) {
    if (const auto parsed = ParsedUrl::parse(relative)) {
        return assemble(absolute(*parsed), flags);
    }
    const auto parsedBase = ParsedUrl::parse(base);
    if (!parsedBase) {
        // Without a base to resolve against, the reference stands for itself.
        return escape(relative, flags);
    }
    Target baseTarget = absolute(*parsedBase);
    return assemble(resolve(baseTarget, relative), flags);
}

} // namespace sarnet
