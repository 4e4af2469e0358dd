// One page of an end-to-end test: a fresh prefix with a deliverable registered by regsvr32,
// archive-server on loopback serving a small site, and pagehost running the page's script at
// the server's address.
#pragma once

#include "tests/support/ArchiveServerProcess.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <memory>
#include <string>

namespace sarnet::test {

class PageScenario {
public:
    PageScenario();

    // Registers build/bin/<name>.dll; false when it is not built (the test then skips).
    bool registerDeliverable(const std::string& name);
    bool serverRunning() const { return m_server && m_server->running(); }
    // The address of the server's root, ending in "/".
    std::string serverUrl() const;
    // Runs `script` as the page pages/<page>.html of the server.
    ProgramRun run(const std::string& script, const std::string& page = "page");
    const TempPrefix& prefix() const { return m_prefix; }

private:
    TempPrefix m_prefix;
    std::unique_ptr<ArchiveServerProcess> m_server;
};

} // namespace sarnet::test
