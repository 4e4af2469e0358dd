#include "tools/archive-server/ArchiveServer.h"

#include "tools/archive-server/DemoWorklist.h"

#include <httplib.h>

namespace sarnet::tools {
namespace {

constexpr size_t kMaxBody = 256u * 1024 * 1024;

const char* const kNotFoundPage =
    "<html><head><title>404 Not Found</title></head>"
    "<body><h1>Not Found</h1><p>The requested file is not on this server.</p></body></html>";

// A request path names a file only when it stays inside the root once links are resolved.
bool insideRoot(const std::filesystem::path& root, const std::filesystem::path& candidate) {
    std::error_code ec;
    const auto resolved = std::filesystem::weakly_canonical(candidate, ec);
    if (ec) {
        return false;
    }
    auto r = root.begin();
    auto c = resolved.begin();
    for (; r != root.end(); ++r, ++c) {
        if (c == resolved.end() || *r != *c) {
            return false;
        }
    }
    return true;
}

} // namespace

ArchiveServer::ArchiveServer(Options options) : m_options(std::move(options)) {
    std::error_code ec;
    m_options.root = std::filesystem::weakly_canonical(m_options.root, ec);
    if (!m_options.certificate.empty()) {
        m_server = std::make_unique<httplib::SSLServer>(m_options.certificate.c_str(),
                                                        m_options.privateKey.c_str());
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    installRoutes();
}

ArchiveServer::~ArchiveServer() = default;

bool ArchiveServer::bind() {
    if (!m_server->is_valid()) {
        m_error = "cannot load the certificate or key";
        return false;
    }
    if (!std::filesystem::is_directory(m_options.root)) {
        m_error = "root is not a directory: " + m_options.root.string();
        return false;
    }
    if (m_options.port == 0) {
        m_port = m_server->bind_to_any_port(m_options.bind.c_str());
    } else {
        m_port =
            m_server->bind_to_port(m_options.bind.c_str(), m_options.port) ? m_options.port : -1;
    }
    if (m_port <= 0) {
        m_error = "cannot listen on " + m_options.bind + ":" + std::to_string(m_options.port);
        return false;
    }
    return true;
}

void ArchiveServer::listen() {
    m_server->listen_after_bind();
}

void ArchiveServer::stop() {
    m_server->stop();
}

void ArchiveServer::installRoutes() {
    auto& server = *m_server;
    server.set_keep_alive_max_count(1000000);
    server.set_payload_max_length(kMaxBody);
    // Small request/answer exchanges on keep-alive connections must not wait for Nagle.
    server.set_tcp_nodelay(true);

    // The body is read as it comes, so that form-encoded bodies of any size come back as they
    // were sent rather than being parsed (and limited) as form fields.
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        reader([&](const char* data, size_t length) {
            if (body.size() + length > kMaxBody) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (tooLarge) {
            res.status = 413;
            return;
        }
        const auto type = req.get_header_value("Content-Type");
        res.set_content(body, type.empty() ? "application/octet-stream" : type.c_str());
    });
    server.Post("/worklist", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(DemoWorklist::json(), "application/json");
    });

    // Files: GET and HEAD with Content-Length and byte ranges, served by the library from
    // the root once the path is known to stay inside it.
    const auto root = m_options.root;
    server.set_pre_routing_handler([root](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "GET" && req.method != "HEAD") {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        const std::filesystem::path relative = std::filesystem::path(req.path).relative_path();
        if (!insideRoot(root, root / relative)) {
            res.status = 403;
            res.set_content("<html><body><h1>Forbidden</h1></body></html>", "text/html");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_mount_point("/", m_options.root.string());
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.status == 404) {
            res.set_content(kNotFoundPage, "text/html");
        }
    });
}

} // namespace sarnet::tools
