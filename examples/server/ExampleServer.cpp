#include "server/ExampleServer.h"

#include "Secrets.h"
#include "foundation/Data.h"
#include "foundation/FileManager.h"
#include "foundation/SecretValues.h"
#include "foundation/URL.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace example {

namespace {

// Where the definition's analytics address points.
constexpr std::string_view eventsPath = "/events";
// Where the app definitions for download lie.
constexpr std::string_view definitionsFolder = "api";

// The path's components below the files directory; none when a component could leave it or names a hidden file.
std::optional<std::filesystem::path> relativeFilePath(const std::string& path) {
    std::filesystem::path relative;
    std::stringstream components(path);
    for (std::string component; std::getline(components, component, '/');) {
        if (component.empty()) {
            continue;
        }
        if (component.front() == '.' || component.find('\\') != std::string::npos) {
            return std::nullopt;
        }
        relative /= component;
    }
    if (relative.empty()) {
        return std::nullopt;
    }
    return relative;
}

std::string contentType(const std::filesystem::path& file) {
    auto extension = file.extension().string();
    if (extension == ".json") {
        return "application/json";
    }
    if (extension == ".pdf") {
        return "application/pdf";
    }
    if (extension == ".png") {
        return "image/png";
    }
    if (extension == ".jpg" || extension == ".jpeg") {
        return "image/jpeg";
    }
    if (extension == ".html") {
        return "text/html; charset=utf-8";
    }
    return "application/octet-stream";
}

std::string extensionFor(const std::string& type) {
    if (type.find("json") != std::string::npos) {
        return ".json";
    }
    if (type.find("jpeg") != std::string::npos) {
        return ".jpg";
    }
    if (type.find("png") != std::string::npos) {
        return ".png";
    }
    if (type.find("mp4") != std::string::npos) {
        return ".mp4";
    }
    return ".bin";
}

// Percent-encoded but for the unreserved characters.
std::string pathComponent(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        }
    }
    return out;
}

std::optional<std::string> readFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? std::optional<std::string>(text.str()) : std::nullopt;
}

} // namespace

struct ExampleServer::State {
    std::filesystem::path files;
    std::filesystem::path uploads;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> loopEnded{false};
    int port = 0;
    std::mutex mutex;
    int stored = 0;
    // The rows removed from a list, by the list's path: the "name"s a DELETE of "<list path>/<name>" took out.
    std::map<std::string, std::set<std::string>> removed;

    // The file a GET names: the path itself, or with ".json" added.
    std::optional<std::filesystem::path> fileFor(const std::string& path) const {
        auto relative = relativeFilePath(path);
        if (!relative) {
            return std::nullopt;
        }
        for (auto candidate : {files / *relative, files / (relative->string() + ".json")}) {
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error)) {
                return candidate;
            }
        }
        return std::nullopt;
    }

    void serve(const httplib::Request& request, httplib::Response& response) {
        auto file = fileFor(request.path);
        auto body = file ? readFile(*file) : std::nullopt;
        if (!body) {
            response.status = 404;
            response.set_content(R"({"error": "not found"})", "application/json");
            return;
        }
        body = withoutRemoved(*body, request.path);
        if (request.has_param("q")) {
            body = searched(*body, request.get_param_value("q"));
        }
        if (request.has_param("sort")) {
            body = sorted(*body, request.get_param_value("order") == "desc");
        }
        auto relative = file->lexically_relative(files);
        if (!relative.empty() && relative.begin()->string() == definitionsFolder && file->extension() == ".json") {
            // A definition is the app's: only for a link that carries its authorization.
            if (request.get_param_value("authorization").empty()) {
                response.status = 401;
                response.set_content(R"({"error": "an authorization is needed"})", "application/json");
                return;
            }
            if (auto definition = fnd::jsonRead(*body)) {
                redirect(*definition);
                body = definition->dump(2);
            }
        }
        response.set_content(*body, contentType(*file).c_str());
    }

    void redirect(fnd::Json& definition) const;

    // A list searched as a list screen searches: the rows whose "text" holds the query, whatever the case. Anything
    // but a list of rows is answered as it is.
    static std::string searched(const std::string& body, const std::string& query) {
        auto rows = fnd::jsonRead(body);
        if (!rows || !rows->is_array()) {
            return body;
        }
        auto lowered = [](std::string text) {
            std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
            return text;
        };
        const auto wanted = lowered(query);
        fnd::Json found = fnd::Json::array();
        for (const auto& row : *rows) {
            if (row.is_object() && row.contains("text") && row["text"].is_string() &&
                lowered(row["text"].get<std::string>()).find(wanted) != std::string::npos) {
                found.push_back(row);
            }
        }
        return found.dump();
    }

    // A list sorted as asked, whatever the field: by its rows' "text". Anything but a list of rows is answered as it
    // is.
    static std::string sorted(const std::string& body, bool descending) {
        auto rows = fnd::jsonRead(body);
        if (!rows || !rows->is_array()) {
            return body;
        }
        auto text = [](const fnd::Json& row) {
            return row.is_object() && row.contains("text") && row["text"].is_string() ? row["text"].get<std::string>()
                                                                                      : std::string();
        };
        std::stable_sort(rows->begin(), rows->end(), [&](const fnd::Json& left, const fnd::Json& right) {
            return descending ? text(right) < text(left) : text(left) < text(right);
        });
        return rows->dump();
    }

    // The list at the path without the rows this run removed from it.
    std::string withoutRemoved(const std::string& body, const std::string& path) {
        std::set<std::string> names;
        {
            std::lock_guard lock(mutex);
            auto found = removed.find(path);
            if (found == removed.end()) {
                return body;
            }
            names = found->second;
        }
        auto rows = fnd::jsonRead(body);
        if (!rows || !rows->is_array()) {
            return body;
        }
        fnd::Json kept = fnd::Json::array();
        for (const auto& row : *rows) {
            bool named = row.is_object() && row.contains("name") && row["name"].is_string() &&
                         names.contains(row["name"].get<std::string>());
            if (!named) {
                kept.push_back(row);
            }
        }
        return kept.dump();
    }

    // A DELETE of "<list>/<name>" where the list is a served file takes the row of that name out of the list's later
    // answers, and is answered with the rows left.
    std::optional<std::string> remove(const std::string& path) {
        auto slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) {
            return std::nullopt;
        }
        auto list = path.substr(0, slash);
        auto file = fileFor(list);
        auto body = file ? readFile(*file) : std::nullopt;
        if (!body) {
            return std::nullopt;
        }
        {
            std::lock_guard lock(mutex);
            removed[list].insert(path.substr(slash + 1));
        }
        return withoutRemoved(*body, list);
    }

    // Kept as the next numbered file, named after the path; a JSON or text body with its secrets masked. Only the
    // kept copy is masked: the answer is made from what was received.
    void keep(const httplib::Request& request) {
        std::string type = request.get_header_value("Content-Type");
        std::string body = request.body;
        if (type.find("json") != std::string::npos) {
            if (auto json = fnd::jsonRead(body)) {
                maskSecrets(*json);
                body = json->dump(2) + "\n";
            }
        } else if (type.starts_with("text/") || type.find("form-urlencoded") != std::string::npos) {
            body = fnd::SecretValues::masked(body);
        }
        std::string name;
        for (char c : request.path) {
            bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
            name += plain ? c : '_';
        }
        // The analytics events apart from what the steps send.
        auto directory = request.path.starts_with(eventsPath) ? uploads.parent_path() / "events" : uploads;
        auto manager = fnd::FileManager::defaultManager();
        std::lock_guard lock(mutex);
        char number[16];
        std::snprintf(number, sizeof number, "%03d-", ++stored);
        manager->createDirectory(directory, true, fnd::FileProtection::complete);
        auto written = manager->createFile(directory / (number + request.method + name + extensionFor(type)),
                                           fnd::dataFromString(body), fnd::FileProtection::complete);
        if (!written) {
            std::fprintf(stderr, "example server: cannot keep an upload: %s\n",
                         written.error().localizedDescription().c_str());
        }
    }

    // A results upload is answered with where to send each file it lists; a DELETE of a list's row with the rows
    // left; a request to a path that has a file gets the file (the list a changed item shows); anything else gets an
    // empty answer.
    void receive(const httplib::Request& request, httplib::Response& response) {
        keep(request);
        if (request.method == "DELETE") {
            if (auto left = remove(request.path)) {
                response.set_content(*left, "application/json");
                return;
            }
        }
        if (auto file = fileFor(request.path)) {
            if (auto body = readFile(*file)) {
                response.set_content(*body, contentType(*file).c_str());
                return;
            }
        }
        fnd::Json answer = fnd::Json::object();
        answer["response"] = fnd::Json::object();
        answer["response"]["received"] = true;
        auto sent = fnd::jsonRead(request.body);
        if (sent && sent->is_object() && sent->contains("binaries") && (*sent)["binaries"].is_array()) {
            fnd::Json urls = fnd::Json::array();
            for (const auto& binary : (*sent)["binaries"]) {
                if (binary.is_object() && binary.contains("identifier") && binary["identifier"].is_string()) {
                    auto identifier = binary["identifier"].get<std::string>();
                    fnd::Json request = fnd::Json::object();
                    request["identifier"] = identifier;
                    request["url"] = origin() + "/uploads/" + pathComponent(identifier);
                    request["method"] = "PUT";
                    urls.push_back(std::move(request));
                }
            }
            answer["binary_urls"] = urls;
        }
        response.set_content(answer.dump(), "application/json");
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }
};

void ExampleServer::State::redirect(fnd::Json& definition) const {
    if (!definition.is_object()) {
        return;
    }
    // The servers' own addresses, for the addresses below them.
    std::vector<std::string> bases;
    if (auto servers = definition.find("servers"); servers != definition.end() && servers->is_array()) {
        for (auto& server : *servers) {
            if (server.is_object() && server.contains("url")) {
                if (server["url"].is_string()) {
                    bases.push_back(server["url"].get<std::string>());
                }
                server["url"] = origin();
            }
        }
    }
    // The background location address: below a server's address it keeps its path under that server's, else its
    // own path.
    auto location = definition.find("backgroundLocationService");
    if (location != definition.end() && location->is_object() && location->contains("properties") &&
        (*location)["properties"].is_object()) {
        auto& properties = (*location)["properties"];
        if (auto url = properties.find("url"); url != properties.end() && url->is_string()) {
            const auto address = url->get<std::string>();
            std::string path;
            for (const auto& base : bases) {
                if (!base.empty() && address.starts_with(base)) {
                    path = address.substr(base.size());
                    break;
                }
            }
            if (path.empty()) {
                auto parsed = fnd::URL::parse(address);
                path = parsed ? parsed->path() : "";
            }
            *url = origin() + (path.starts_with('/') ? "" : "/") + path;
        }
    }
    if (auto analytics = definition.find("analyticsURL"); analytics != definition.end() && analytics->is_string()) {
        *analytics = origin() + std::string(eventsPath);
    }
    // The player reads local files only: a video named by a path of this server is handed over as that file.
    auto workflows = definition.find("workflows");
    if (workflows == definition.end() || !workflows->is_array()) {
        return;
    }
    for (auto& workflow : *workflows) {
        if (!workflow.is_object() || !workflow.contains("steps") || !workflow["steps"].is_array()) {
            continue;
        }
        for (auto& step : workflow["steps"]) {
            auto video = step.is_object() ? step.find("videoURL") : step.end();
            if (video == step.end() || !video->is_string() || !video->get_ref<const std::string&>().starts_with('/')) {
                continue;
            }
            if (auto file = fileFor(video->get<std::string>())) {
                *video = fnd::URL::fileURLWithPath(file->string()).absoluteString();
            }
        }
    }
}

ExampleServer::ExampleServer(std::filesystem::path files, std::filesystem::path uploads, int preferredPort)
    : state_(std::make_shared<State>()) {
    auto* state = state_.get();
    state->files = std::move(files);
    state->uploads = std::move(uploads);
    // Connections the app keeps alive would otherwise hold the end of the run for the library's default seconds.
    state->server.set_keep_alive_timeout(1);
    state->server.set_tcp_nodelay(true);
    const std::string any = ".*";
    state->server.Get(any, [state](const httplib::Request& request, httplib::Response& response) {
        state->serve(request, response);
    });
    auto receive = [state](const httplib::Request& request, httplib::Response& response) {
        state->receive(request, response);
    };
    state->server.Post(any, receive).Put(any, receive).Patch(any, receive).Delete(any, receive);
    if (preferredPort > 0 && preferredPort < 65536 && state->server.bind_to_port("127.0.0.1", preferredPort)) {
        state->port = preferredPort;
    } else {
        state->port = state->server.bind_to_any_port("127.0.0.1");
    }
    if (state->port <= 0) {
        throw std::runtime_error("the example server cannot bind a loopback port");
    }
    state->thread = std::thread([state] {
        state->server.listen_after_bind();
        state->loopEnded = true;
    });
    // A stop that comes before the loop runs would be lost.
    while (!state->server.is_running() && !state->loopEnded) {
        std::this_thread::yield();
    }
}

ExampleServer::~ExampleServer() {
    state_->server.stop();
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
}

std::string ExampleServer::origin() const {
    return state_->origin();
}

int ExampleServer::port() const {
    return state_->port;
}

void ExampleServer::redirect(fnd::Json& definition) const {
    state_->redirect(definition);
}

} // namespace example
