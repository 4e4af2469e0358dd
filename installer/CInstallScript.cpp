/*
 * Loads a text install script from a file whose path is stored in the registry, or from a default
 * path, and rewrites it into one canonical form: lines joined by single line feeds, with blank and
 * comment lines dropped and a blank line at the end. Readers find a bracketed header and take the
 * lines after it as that section's values. All of them share the std::size_t position protocol of
 * ReadLine and FindSectionBody, where the sentinel none means the scan is finished and makes each
 * later call do nothing. Load or SetText must run before any reader. AddCommonName and AddIpRange
 * edit the text in memory, and Save writes it to the path named in [scriptpath] and records that
 * path in the registry.
 */
#include "installer/CInstallScript.h"

#include "installer/ComponentName.h"
#include "installer/InstallLog.h"
#include "installer/PathVariables.h"
#include "installer/ScopedHandle.h"
#include "installer/VoRuvoDoPathCreator.h"

#include "platform/fs/Files.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <utility>

namespace {

// The script path is a value under this key in HKEY_CLASSES_ROOT; an empty m_valueName selects the
// key's default value, both for reading and for Save.
constexpr const char* kScriptKey = "Tavira.WebClientInstall\\InstallScript";
constexpr const char* kDefaultScriptPath = "C:\\WINDOWS\\SarnetClient\\install.txt";
// A stored script is a few kilobytes; anything beyond this is not one.
constexpr DWORD kMaxScriptSize = 16 * 1024 * 1024;

// Returns the part before the last backslash, e.g. "C:\A\B\install.txt" gives "C:\A\B". A path
// with no backslash gives an empty string.
std::string cutAtLastBackslash(const std::string& path) {
    const auto backslash = path.rfind('\\');
    return backslash == std::string::npos ? std::string() : path.substr(0, backslash);
}

// A value is one line: a line break would smuggle further lines into the script.
bool isOneLine(const std::string& value) {
    return !value.empty() && value.find_first_of("\r\n") == std::string::npos;
}

} // namespace

CInstallScript::CInstallScript(std::string valueName) : m_valueName(std::move(valueName)) {}

// Returns the line that starts at position and moves position past its line feed. At or beyond the
// end, or after a last line with no feed, position becomes none, so loops stop there. Example with
// carriage returns: "ab\r\ncd" from 0 gives "ab" and position 4, then "cd" and none.
std::string CInstallScript::ReadLine(std::size_t& position) const {
    if (position == none) {
        return {};
    }
    if (position >= m_text.size()) {
        position = none;
        return {};
    }
    const auto lineFeed = m_text.find('\n', position);
    if (lineFeed == std::string::npos) {
        std::string rest = m_text.substr(position);
        position = none;
        return rest;
    }
    std::size_t length = lineFeed - position;
    // A text with carriage returns ends its lines with two characters.
    if (m_hasCarriageReturns && length > 0) {
        --length;
    }
    std::string line = m_text.substr(position, length);
    position = lineFeed + 1;
    return line;
}

// Searches for the header anywhere from position, not only at a line start, and leaves position at
// the line after it. A header on the last line with no feed after it gives none.
void CInstallScript::FindSectionBody(const std::string& header, std::size_t& position) const {
    if (position == none) {
        return;
    }
    const auto found = m_text.find(header, position);
    if (found == std::string::npos) {
        position = none;
        return;
    }
    const auto lineFeed = m_text.find('\n', found + header.size());
    position = lineFeed == std::string::npos ? none : lineFeed + 1;
}

// Example: "// c\r\n[version]\r\n\r\n1,2\r\n" becomes "[version]\n1,2\n\n". Because empty lines
// are skipped, the result never contains a blank line before its end, so section readers must stop
// at the next header rather than at a blank line.
void CInstallScript::Normalize() {
    std::string result;
    std::size_t position = 0;
    while (position != none) {
        const std::string line = ReadLine(position);
        if (line.empty()) {
            continue;
        }
        // Comment lines have a slash as their first or second character.
        if (line.size() >= 2 && (line[0] == '/' || line[1] == '/')) {
            continue;
        }
        if (!result.empty()) {
            result += '\n';
        }
        result += line;
    }
    if (!result.empty()) {
        const bool lastIsLineFeed = result.back() == '\n';
        const bool beforeIsLineFeed = result.size() >= 2 && result[result.size() - 2] == '\n';
        if (!lastIsLineFeed && !beforeIsLineFeed) {
            result += "\n\n";
        } else if (lastIsLineFeed && !beforeIsLineFeed) {
            result += '\n';
        }
    }
    m_text = std::move(result);
    // Every trailing carriage return was trimmed by ReadLine above, so later ReadLine calls must
    // stop trimming, or they would cut a real character.
    m_hasCarriageReturns = false;
}

// Cuts the text at its first NUL and sets the carriage return flag before Normalize, because
// Normalize reads through ReadLine, which uses that flag to trim.
bool CInstallScript::SetText(const std::string& text) {
    m_text = text.substr(0, text.find('\0'));
    m_hasCarriageReturns = m_text.find('\r') != std::string::npos;
    Normalize();
    return true;
}

// Any registry failure gives an empty string, which Load takes as a reason to use the default
// path.
std::string CInstallScript::ReadScriptPath() const {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kScriptKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const LONG result = RegQueryValueExA(key, m_valueName.empty() ? nullptr : m_valueName.c_str(),
                                         nullptr, nullptr, reinterpret_cast<LPBYTE>(path), &size);
    RegCloseKey(key);
    // On success, size holds the bytes stored, with or without a terminator. The string built
    // below is cut again at its first NUL, so both forms give the same path.
    if (result != ERROR_SUCCESS) {
        return {};
    }
    // The value need not carry its terminator.
    return std::string(path, std::min<DWORD>(size, MAX_PATH)).c_str();
}

// Opens the file with no sharing. An empty file, an unknown size, or a size above kMaxScriptSize
// all fail with a log line.
bool CInstallScript::readFile(const std::string& path) {
    ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        WriteInstallLog("Could not open " + path);
        return false;
    }
    const DWORD size = GetFileSize(file.get(), nullptr);
    if (size == 0) {
        WriteInstallLog("Could not get size of " + path);
        return false;
    }
    std::string buffer;
    DWORD read = 0;
    if (size == INVALID_FILE_SIZE || size > kMaxScriptSize) {
        WriteInstallLog("Could not read " + path);
        return false;
    }
    // One extra zero byte ensures the text ends even when ReadFile fills all size bytes. c_str
    // then stops at the first NUL in the content.
    buffer.assign(size + 1, '\0');
    if (!ReadFile(file.get(), buffer.data(), size, &read, nullptr)) {
        WriteInstallLog("Could not read " + path);
        return false;
    }
    m_text = buffer.c_str();
    return true;
}

// The order matters: the file is read, the directories are derived, and the carriage return flag
// is set, all before Normalize. Example: "C:\A\B\install.txt" gives script directory "C:\A\B" and
// parent "C:\A", and the parent is the base for path variable expansion.
bool CInstallScript::Load() {
    std::string path = ReadScriptPath();
    if (path.empty()) {
        WriteInstallLog("Could not read install.txt path from registry, assuming "
                        "C:\\WINDOWS\\SarnetClient\\install.txt");
        path = kDefaultScriptPath;
    }
    if (!readFile(path)) {
        return false;
    }
    m_scriptDirectory = cutAtLastBackslash(path);
    m_parentDirectory = cutAtLastBackslash(m_scriptDirectory);
    m_hasCarriageReturns = m_text.find('\r') != std::string::npos;
    Normalize();
    return true;
}

// With no [version] section the result is "0,0,0,0". A header with nothing after it gives an empty
// string, because ReadLine sees none.
std::string CInstallScript::GetVersion() const {
    std::size_t position = 0;
    FindSectionBody("[version]", position);
    if (position == none) {
        return "0,0,0,0";
    }
    return ReadLine(position);
}

// Takes only the first line after the header and expands its path variables against the parent
// directory. A missing header gives an empty string.
std::string CInstallScript::sectionValue(const std::string& header) const {
    std::size_t position = 0;
    FindSectionBody(header, position);
    if (position == none) {
        return {};
    }
    std::string value = ReadLine(position);
    ExpandPathVariables(value, m_parentDirectory);
    return value;
}

std::string CInstallScript::GetScriptPath() const {
    return sectionValue("[scriptpath]");
}

std::string CInstallScript::GetDestination() const {
    return sectionValue("[destination]");
}

std::string CInstallScript::GetRegsvr32() const {
    return sectionValue("[regsvr32]");
}

// Collects lines until an empty line or a line holding both '[' and ']', which is taken as the
// next header. A null list does nothing.
void CInstallScript::GetSectionLines(const std::string& header,
                                     std::vector<std::string>* list) const {
    if (list == nullptr) {
        return;
    }
    std::size_t position = 0;
    FindSectionBody(header, position);
    while (position != none && position < m_text.size()) {
        std::string line = ReadLine(position);
        if (line.empty() ||
            (line.find('[') != std::string::npos && line.find(']') != std::string::npos)) {
            break;
        }
        list->push_back(std::move(line));
    }
}

void CInstallScript::GetCommonNames(std::vector<std::string>* list) const {
    GetSectionLines("[common name]", list);
}

void CInstallScript::GetIpRanges(std::vector<std::string>* list) const {
    GetSectionLines("[iprange]", list);
}

// Parses "name,flag". For example, "a.dll,1" gives name "a.dll", fullPath destination + "\a.dll"
// and selfRegister true, and any flag character other than '1' gives false. A missing comma,
// nothing after the comma, or a name that fails NameStaysInDirectory rejects the line.
bool CInstallScript::ParseComponentLine(const std::string& line, const std::string& destination,
                                        InstallComponent& record) {
    const auto comma = line.find(',');
    if (comma == std::string::npos || comma + 1 == line.size()) {
        return false;
    }
    std::string name = line.substr(0, comma);
    if (!NameStaysInDirectory(name)) {
        return false;
    }
    record.fullPath = destination + "\\" + name;
    record.name = std::move(name);
    record.selfRegister = line[comma + 1] == '1';
    return true;
}

// Uses whichever of [cab] and [components] appears first after position, and reads its lines until
// an empty line or a header, which it hands back in endLine. One line that cannot be parsed fails
// the whole call, but records added earlier stay in list.
bool CInstallScript::readBlock(std::size_t& position, std::string& endLine,
                               const std::string& destination, InstallComponentList& list) const {
    const auto cabinet = position == none ? none : m_text.find("[cab]", position);
    const auto components = position == none ? none : m_text.find("[components]", position);
    const bool isCabinetBlock = cabinet != none && (components == none || cabinet < components);
    if (!isCabinetBlock && components == none) {
        return false;
    }
    position = isCabinetBlock ? cabinet : components;
    FindSectionBody(isCabinetBlock ? "[cab]" : "[components]", position);
    bool first = true;
    endLine.clear();
    while (position != none) {
        std::string line = ReadLine(position);
        if (line.empty() || line.front() == '[') {
            endLine = std::move(line);
            break;
        }
        auto record = std::make_unique<InstallComponent>();
        if (!ParseComponentLine(line, destination, *record)) {
            return false;
        }
        // Within a [cab] block, the first line is the cabinet itself and later lines are its
        // contents. For example, "x.cab,0" then "a.dll,1" marks x.cab isCabinet and a.dll
        // inCabinet.
        record->isCabinet = isCabinetBlock && first;
        record->inCabinet = isCabinetBlock && !first;
        first = false;
        list.push_back(std::move(record));
    }
    return true;
}

// Repeats pairs of a destination line and the following component block until no [destination] is
// left, and returns true then. The loop ends only through those returns.
bool CInstallScript::GetComponents(InstallComponentList& list) const {
    std::size_t position = 0;
    std::string endLine;
    for (;;) {
        // When a block ended on a "[destination]" line, position is already at that section's
        // body, so searching again would skip to the next destination.
        if (endLine != "[destination]") {
            FindSectionBody("[destination]", position);
        }
        if (position == none) {
            return true;
        }
        std::string destination = ReadLine(position);
        ExpandPathVariables(destination, m_parentDirectory);
        if (!readBlock(position, endLine, destination, list)) {
            return false;
        }
    }
}

// A text ending in a blank line loses one feed, so the header follows the last line directly. The
// header is then followed by "\n\n", which keeps the canonical ending, e.g. "x\n\n" becomes
// "x\n[iprange]\n\n".
void CInstallScript::AppendSection(const std::string& header) {
    if (m_text.size() >= 2 && m_text.ends_with("\n\n")) {
        m_text.pop_back();
    } else if (!m_text.empty() && m_text.back() != '\n') {
        // A last line of one character has no line feed after it; keep it a line of its own.
        m_text += '\n';
    }
    m_text += header;
    m_text += "\n\n";
}

// Inserts value as the first line of the section. An empty or multiline value, or a missing
// header, returns false. With unique set, a value already in the section counts as success and is
// not added again.
bool CInstallScript::InsertSectionLine(const std::string& header, const std::string& value,
                                       bool unique) {
    if (!isOneLine(value)) {
        return false;
    }
    std::size_t position = 0;
    FindSectionBody(header, position);
    if (position == none) {
        return false;
    }
    if (unique) {
        std::vector<std::string> lines;
        GetSectionLines(header, &lines);
        if (std::ranges::find(lines, value) != lines.end()) {
            return true;
        }
    }
    m_text.insert(position, value + "\n");
    return true;
}

// The header search matches the text anywhere, so the section is appended only when the header
// string occurs nowhere.
bool CInstallScript::addToSection(const std::string& header, const std::string& value) {
    if (m_text.find(header) == std::string::npos) {
        AppendSection(header);
    }
    return InsertSectionLine(header, value, true);
}

bool CInstallScript::AddCommonName(const std::string& value) {
    return addToSection("[common name]", value);
}

bool CInstallScript::AddIpRange(const std::string& value) {
    return addToSection("[iprange]", value);
}

// Deletes the file at the currently registered path first, then writes the text to the path from
// [scriptpath], creating its directory, and finally records that path in the registry.
bool CInstallScript::Save() {
    const std::string old = ReadScriptPath();
    if (!old.empty()) {
        DeleteFileA(old.c_str());
    }
    const std::string target = GetScriptPath();
    if (target.empty()) {
        return false;
    }
    WriteInstallLog("Writing " + target);
    const auto backslash = target.rfind('\\');
    if (backslash != std::string::npos &&
        !VoRuvoDoPathCreator().CreatePath(target.substr(0, backslash))) {
        return false;
    }
    {
        // The inner scope closes the file handle before the registry is updated.
        ScopedHandle file(CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_ARCHIVE, nullptr));
        if (!file.valid()) {
            return false;
        }
        DWORD written = 0;
        if (!WriteFile(file.get(), m_text.data(), static_cast<DWORD>(m_text.size()), &written,
                       nullptr) ||
            written != m_text.size()) {
            return false;
        }
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kScriptKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
        return false;
    }
    // The length counts the terminator, so the stored REG_SZ ends with its NUL.
    const LONG result = RegSetValueExA(key, m_valueName.empty() ? nullptr : m_valueName.c_str(), 0,
                                       REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                                       static_cast<DWORD>(target.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}
