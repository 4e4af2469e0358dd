// An install script (install.txt): the server's description of the client's components, and
// the copy stored on the workstation whose path the registry records.
#pragma once

#include "installer/InstallComponent.h"

#include <cstddef>
#include <string>
#include <vector>

class CInstallScript {
public:
    // Position value that marks the end of the text.
    static constexpr std::size_t none = std::string::npos;

    // valueName names the registry value that holds the stored script's path; empty is the
    // key's default value.
    explicit CInstallScript(std::string valueName);

    // Reads the stored script named by the registry (or the default location).
    bool Load();
    // Takes a script text received from the server.
    bool SetText(const std::string& text);
    // Writes the text to the expanded "[scriptpath]" and records that path in the registry.
    bool Save();
    std::string ReadScriptPath() const;

    std::string GetVersion() const;
    std::string GetScriptPath() const;
    std::string GetDestination() const;
    std::string GetRegsvr32() const;
    // Appends the components of every destination block; false when a block is invalid (the
    // records appended before stay in the list).
    bool GetComponents(InstallComponentList& list) const;
    void GetCommonNames(std::vector<std::string>* list) const;
    void GetIpRanges(std::vector<std::string>* list) const;
    bool AddCommonName(const std::string& value);
    bool AddIpRange(const std::string& value);

    // Building blocks, also used by the browser configuration.
    void FindSectionBody(const std::string& header, std::size_t& position) const;
    std::string ReadLine(std::size_t& position) const;
    void GetSectionLines(const std::string& header, std::vector<std::string>* list) const;
    void AppendSection(const std::string& header);
    bool InsertSectionLine(const std::string& header, const std::string& value, bool unique);
    void Normalize();
    // A file line: name, comma, flag character. A line without a name, with its comma last, or
    // whose name could leave the destination ("..", a drive, a leading separator) is invalid.
    static bool ParseComponentLine(const std::string& line, const std::string& destination,
                                   InstallComponent& record);

    const std::string& text() const { return m_text; }
    const std::string& scriptDirectory() const { return m_scriptDirectory; }
    const std::string& parentDirectory() const { return m_parentDirectory; }

private:
    std::string sectionValue(const std::string& header) const;
    bool readBlock(std::size_t& position, std::string& endLine, const std::string& destination,
                   InstallComponentList& list) const;
    bool readFile(const std::string& path);
    bool addToSection(const std::string& header, const std::string& value);

    std::string m_text;
    std::string m_scriptDirectory;
    std::string m_parentDirectory;
    bool m_hasCarriageReturns = false;
    std::string m_valueName;
};
