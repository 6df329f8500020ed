#include "website.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <semaphore>
#include <stdexcept>

#include "admin_commands.h"
#include "login_limiter.h"
#include "results_page.h"
#include "secrets.h"

namespace vb::site {
namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr std::size_t kMaxIdLength = 200;
constexpr std::size_t kMaxKeyLength = 1000;
constexpr std::size_t kMaxDeviceLength = 200;
constexpr std::size_t kMaxTokenLength = 200;

void replyJson(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, kJsonType);
}

void replyOk(httplib::Response& res, Json body = Json::object()) {
    Json reply{{"ok", true}};
    for (auto& [key, value] : body.items()) reply[key] = std::move(value);
    replyJson(res, 200, toJsonText(reply));
}

void replyError(httplib::Response& res, int status, const std::string& message) {
    replyJson(res, status, toJsonText(Json{{"ok", false}, {"error", message}}));
}

// The headers of the pages, and of the files under /updates/ (one may be a page).
const httplib::Headers& pageHeaders() {
    // The pages need nothing but their own inline style.
    static const httplib::Headers headers{
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
         "frame-ancestors 'none'"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-cache"}};
    return headers;
}

void replyHtml(httplib::Response& res, int status, std::string html) {
    res.status = status;
    for (const auto& [name, value] : pageHeaders()) res.set_header(name, value);
    // A page is one request with no assets: an idle keep-alive connection would only hold
    // one of the server's threads while a crowd of phones opens the results.
    res.set_header("Connection", "close");
    res.set_content(std::move(html), kHtmlType);
}

PageLanguage languageOf(const httplib::Request& req) {
    return req.get_param_value("lang") == "en" ? PageLanguage::en : PageLanguage::af;
}

// The request body as a JSON object; otherwise a 400 reply has been written.
std::optional<Json> objectBody(const httplib::Request& req, httplib::Response& res) {
    std::string problem;
    auto body = parseJson(req.body, &problem);
    if (!body) {
        replyError(res, 400, "The request body is not valid JSON: " + problem);
        return std::nullopt;
    }
    if (!body->is_object()) {
        replyError(res, 400, "The request body must be a JSON object.");
        return std::nullopt;
    }
    return body;
}

// A text member; absent gives `fallback` when there is one. Otherwise the reason it is wrong.
Expected<std::string, std::string> textMember(const Json& body, const char* key,
                                              std::optional<std::string> fallback = std::nullopt) {
    auto it = body.find(key);
    if (it == body.end() && fallback) return *fallback;
    if (it == body.end() || !it->is_string()) return unexpected(std::string(key) + " must be a text.");
    return it->get<std::string>();
}

std::string trimAscii(const std::string& text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

Expected<SyncRequest, std::string> readSyncRequest(const Json& body) {
    SyncRequest request;
    auto competition = textMember(body, "competition");
    if (!competition) return unexpected(competition.error());
    request.competition = *competition;
    if (request.competition.empty() || request.competition.size() > kMaxIdLength)
        return unexpected(std::string("competition must be an id of 1 to 200 characters."));
    if (body.contains("since")) {
        const Json& since = body["since"];
        if (!isWholeNumber(since) || since.get<double>() < 0 || since.get<double>() > 9007199254740991.0)
            return unexpected(std::string("since must be a whole number, 0 or more."));
        request.since = static_cast<std::int64_t>(since.get<double>());
    }
    if (body.contains("changes")) {
        const Json& changes = body["changes"];
        if (!changes.is_array()) return unexpected(std::string("changes must be a list."));
        for (std::size_t i = 0; i < changes.size(); ++i) {
            const Json& change = changes[i];
            const std::string where = "changes[" + std::to_string(i) + "]";
            if (!change.is_object()) return unexpected(where + " must be an object.");
            auto key = textMember(change, "key");
            if (!key || key->empty() || key->size() > kMaxKeyLength)
                return unexpected(where + ".key must be a text of 1 to 1000 characters.");
            if (change.contains("time") && !change["time"].is_string())
                return unexpected(where + ".time must be a text.");
            request.changes.push_back({*key, change.contains("value") ? change["value"] : Json()});
        }
    }
    return request;
}

bool isSafeHost(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) &&
            std::string_view(".-:[]").find(c) == std::string::npos)
            return false;
    return true;
}

}  // namespace

class Website::Routes {
  public:
    Routes(SiteStore& store, const WebsiteOptions& options) : store_(store), options_(options) {}

    void install(httplib::Server& server) {
        server.Post("/api/v1/login", [this](const auto& req, auto& res) { login(req, res); });
        server.Post("/api/v1/logout", [this](const auto& req, auto& res) { logout(req, res); });
        server.Get("/api/v1/me", [this](const auto& req, auto& res) { me(req, res); });
        server.Get("/api/v1/competitions", [this](const auto& req, auto& res) { competitions(req, res); });
        server.Post("/api/v1/sync", [this](const auto& req, auto& res) { sync(req, res); });
        server.Get("/api/publish.php", [this](const auto& req, auto& res) { testPublish(req, res); });
        server.Post("/api/publish.php", [this](const auto& req, auto& res) { publish(req, res); });
        server.Delete("/api/publish.php", [this](const auto& req, auto& res) { unpublish(req, res); });
        server.Get("/c/([^/]+)", [this](const auto& req, auto& res) { page(req, res); });
        server.Get("/", [this](const auto& req, auto& res) {
            replyHtml(res, 200, renderIndexPage(store_.publications(), languageOf(req)));
        });
        server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) return;
            if (req.path.starts_with("/api/")) {
                replyError(res, res.status,
                           res.status == 413   ? "The request is too large."
                           : res.status == 404 ? "No such operation."
                                               : "HTTP " + std::to_string(res.status));
            } else {
                replyHtml(res, res.status, renderNotFoundPage(languageOf(req)));
            }
        });
        server.set_exception_handler(
            [](const httplib::Request& req, httplib::Response& res, std::exception_ptr e) {
                std::string what = "unknown error";
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception& x) {
                    what = x.what();
                } catch (...) {
                }
                std::fprintf(stderr, "vangbord-server: %s %s failed: %s\n", req.method.c_str(),
                             req.path.c_str(), what.c_str());
                replyError(res, 500, "The website failed to handle the request.");
            });
    }

  private:
    std::optional<User> sessionUser(const httplib::Request& req) {
        const std::string token = req.get_header_value("X-Vangbord-Session");
        if (token.empty() || token.size() > kMaxTokenLength) return std::nullopt;
        return store_.sessionUser(tokenHash(token));
    }

    std::optional<User> requireSession(const httplib::Request& req, httplib::Response& res) {
        auto user = sessionUser(req);
        if (!user) replyError(res, 401, "Not logged in, or the session has ended.");
        return user;
    }

    void login(const httplib::Request& req, httplib::Response& res) {
        auto body = objectBody(req, res);
        if (!body) return;
        auto username = textMember(*body, "username");
        auto password = textMember(*body, "password");
        auto device = textMember(*body, "device", "");
        for (const auto* field : {&username, &password, &device}) {
            if (!*field) return replyError(res, 400, field->error());
        }
        if (device->size() > kMaxDeviceLength) return replyError(res, 400, "device is too long.");
        const std::string name = trimAscii(*username);
        const std::string& address = req.remote_addr;
        // No account has a longer name; refused before the limiter or the store keeps it.
        if (name.size() > kMaxUserNameLength) return replyError(res, 401, "Wrong username or password.");
        if (!limiter_.tryAttempt(name, address))
            return replyError(res, 429, "Too many failed log-ins. Wait 15 minutes and try again.");

        auto account = store_.findAccount(name);
        bool valid;
        {
            // argon2id takes 64 MiB a go: a burst of log-ins queues here instead of exhausting memory.
            struct Turn {
                std::counting_semaphore<16>& slots;
                explicit Turn(std::counting_semaphore<16>& s) : slots(s) { slots.acquire(); }
                ~Turn() { slots.release(); }
            } turn(hashing_);
            valid = account ? verifyPassword(account->passwordHash, *password)
                            : (verifyDummyPassword(*password), false);
        }
        if (!valid) return replyError(res, 401, "Wrong username or password.");
        limiter_.recordSuccess(name, address);
        const std::string token = generateToken();
        store_.addSession(tokenHash(token), account->user.id, *device);
        replyOk(res, {{"token", token}, {"user", userJson(account->user)}});
    }

    void logout(const httplib::Request& req, httplib::Response& res) {
        if (!requireSession(req, res)) return;
        store_.removeSession(tokenHash(req.get_header_value("X-Vangbord-Session")));
        replyOk(res);
    }

    void me(const httplib::Request& req, httplib::Response& res) {
        if (auto user = requireSession(req, res)) replyOk(res, {{"user", userJson(*user)}});
    }

    void competitions(const httplib::Request& req, httplib::Response& res) {
        if (requireSession(req, res)) replyOk(res, {{"competitions", store_.competitions()}});
    }

    void sync(const httplib::Request& req, httplib::Response& res) {
        const auto started = std::chrono::steady_clock::now();
        auto user = requireSession(req, res);
        if (!user) return;
        auto body = objectBody(req, res);
        if (!body) return;
        auto request = readSyncRequest(*body);
        if (!request) return replyError(res, 400, request.error());
        auto reply = store_.sync(*user, *request);
        if (!reply) return replyError(res, 403, reply.error());
        replyJson(
            res, 200,
            "{\"ok\":true,\"rev\":" + std::to_string(reply->rev) + ",\"items\":" + reply->itemsJson + "}");
        // The time the site spent on it, for monitoring (and the benchmark).
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - started;
        res.set_header("Server-Timing", "app;dur=" + std::to_string(spent.count()));
    }

    // Either credential may publish: an upload token, or the session of a user who may edit.
    bool mayPublish(const httplib::Request& req, httplib::Response& res) {
        const std::string token = req.get_header_value("X-Vangbord-Token");
        if (!token.empty()) {
            if (token.size() <= kMaxTokenLength && store_.uploadTokenExists(tokenHash(token))) return true;
            replyError(res, 401, "The upload token is not valid.");
            return false;
        }
        if (req.get_header_value("X-Vangbord-Session").empty()) {
            replyError(res, 401, "Send an upload token or log in.");
            return false;
        }
        auto user = requireSession(req, res);
        if (user && user->role == "viewer") {
            replyError(res, 403, "Viewers cannot publish results.");
            return false;
        }
        return user.has_value();
    }

    void testPublish(const httplib::Request& req, httplib::Response& res) {
        if (mayPublish(req, res)) replyOk(res);
    }

    void publish(const httplib::Request& req, httplib::Response& res) {
        if (!mayPublish(req, res)) return;
        if (req.body.size() > options_.maxResultsDocument)
            return replyError(res, 413, "The results document is too large.");
        auto document = objectBody(req, res);
        if (!document) return;
        if (auto problem = resultsDocumentProblem(*document)) return replyError(res, 400, *problem);
        const std::string slug = (*document)["slug"].get<std::string>();
        store_.publish(slug, (*document)["name"].get<std::string>(), toJsonText(*document));
        Json reply = Json::object();
        if (auto base = siteAddress(req); !base.empty()) reply["url"] = base + "/c/" + slug;
        replyOk(res, std::move(reply));
    }

    void unpublish(const httplib::Request& req, httplib::Response& res) {
        if (!mayPublish(req, res)) return;
        const std::string slug = req.get_param_value("slug");
        if (!isSafeSlug(slug)) return replyError(res, 400, "slug is missing or not a valid slug.");
        store_.unpublish(slug);
        replyOk(res);
    }

    void page(const httplib::Request& req, httplib::Response& res) {
        const std::string slug = req.matches[1];
        auto publication = isSafeSlug(slug) ? store_.publication(slug) : std::nullopt;
        auto document = publication ? parseJson(publication->document) : std::nullopt;
        if (!document) return replyHtml(res, 404, renderNotFoundPage(languageOf(req)));
        replyHtml(res, 200, renderResultsPage(*document, publication->publishedAt, languageOf(req)));
    }

    // The configured public address, else the one the request came to.
    std::string siteAddress(const httplib::Request& req) const {
        if (!options_.publicUrl.empty()) return options_.publicUrl;
        const std::string host = req.get_header_value("Host");
        if (!isSafeHost(host)) return {};
        return (options_.tlsCert.empty() ? "http://" : "https://") + host;
    }

    SiteStore& store_;
    const WebsiteOptions& options_;
    LoginLimiter limiter_;
    std::counting_semaphore<16> hashing_{2};
};

Website::Website(SiteStore& store, WebsiteOptions options) : options_(std::move(options)) {
    if (options_.tlsCert.empty() != options_.tlsKey.empty())
        throw std::runtime_error("--tls-cert and --tls-key go together");
    if (options_.tlsCert.empty()) {
        server_ = std::make_unique<httplib::Server>();
    } else {
        auto tls = std::make_unique<httplib::SSLServer>(options_.tlsCert.c_str(), options_.tlsKey.c_str());
        if (!tls->is_valid())
            throw std::runtime_error("cannot use the TLS certificate " + options_.tlsCert + " and key " +
                                     options_.tlsKey);
        server_ = std::move(tls);
    }
    while (!options_.publicUrl.empty() && options_.publicUrl.back() == '/') options_.publicUrl.pop_back();
    if (!options_.staticDir.empty()) {
        if (!server_->set_mount_point("/updates", options_.staticDir, pageHeaders()))
            throw std::runtime_error("cannot serve the folder " + options_.staticDir);
        // The decoded path is the file name: a NUL would open a shorter name than the one the
        // content type is taken from (latest.json%00.html served as HTML).
        server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
            if (!req.path.starts_with("/updates")) return httplib::Server::HandlerResponse::Unhandled;
            for (unsigned char c : req.path) {
                if (c < 0x20 || c == 0x7F) {
                    res.status = 404;
                    return httplib::Server::HandlerResponse::Handled;
                }
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // httplib names only common web types; an installer is not text/plain.
        server_->set_file_request_handler([](const httplib::Request&, httplib::Response& res) {
            if (!res.has_header("Content-Type")) res.set_header("Content-Type", "application/octet-stream");
        });
    }
    const int threads = options_.threads;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server_->set_payload_max_length(options_.maxBody);
    server_->set_keep_alive_max_count(1000);
    server_->set_tcp_nodelay(true);
    server_->set_default_headers({{"X-Content-Type-Options", "nosniff"}});
    routes_ = std::make_unique<Routes>(store, options_);
    routes_->install(*server_);
}

Website::~Website() = default;

int Website::bind(const std::string& host, int port) {
    int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    return bound;
}

void Website::run() {
    server_->listen_after_bind();
}

void Website::stop() {
    server_->stop();
}

}  // namespace vb::site
