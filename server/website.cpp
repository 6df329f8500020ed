/*
 * Serves the site's HTTP API, its public results pages and its static update files on top of a
 * SiteStore. Website checks its options, reads any TLS key pair, and then builds a Routes object
 * and an HttpServer that hands every request to Routes::answer. Routes dispatches on the method
 * and path to one handler per operation. Each handler writes its whole reply into an HttpReply.
 * API handlers take their credentials from the X-Vangbord-Session or X-Vangbord-Token header,
 * which the store looks up only by hash. The events long-poll answers later, through the NewsBoard
 * that Routes owns and registers with the store as its news feed.
 */
#include "website.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "admin_commands.h"
#include "login_limiter.h"
#include "publish/board.h"
#include "news_board.h"
#include "results_page.h"
#include "secrets.h"

namespace vb::site {
namespace {

// Every JSON reply carries this type, whether it is a success or an error.
constexpr const char* kJsonType = "application/json; charset=utf-8";
// Used by replyHtml for every page, the not-found page included.
constexpr const char* kHtmlType = "text/html; charset=utf-8";
// Changes in one page of the history, unless asked for fewer.
constexpr std::int64_t kHistoryPage = 1000;
// Upper bound for the limit parameter of /api/v1/history; a larger limit is refused with 400, not
// cut down.
constexpr std::int64_t kMaxHistoryPage = 10000;
// Longer device names are refused at log-in with 400 before the store sees them.
constexpr std::size_t kMaxDeviceLength = 200;
// Applies to both session and upload tokens: a longer header counts as no valid credential, and it
// is never hashed.
constexpr std::size_t kMaxTokenLength = 200;
// An events request naming more competitions than this is refused with 400.
constexpr std::size_t kMaxWaitedCompetitions = 10000;
// Below the usual time-outs of proxies and of the program's requests (30 s).
constexpr int kLongestWaitSeconds = 25;
// Passed to the NewsBoard; once a user has this many open waits, events answers 429.
constexpr int kMaxWaitsPerUser = 8;

// Fills status, type and body, and leaves the headers untouched, so callers such as sync can
// append headers afterwards.
void replyJson(HttpReply& res, int status, std::string text) {
    res.status = status;
    res.contentType = kJsonType;
    res.body = std::move(text);
}

// Each member of body is copied over a reply that starts as {"ok": true}, so {"user": …} becomes
// {"ok": true, "user": …}. A body member named "ok" would replace the flag.
void replyOk(HttpReply& res, Json body = Json::object()) {
    Json reply{{"ok", true}};
    for (auto& [key, value] : body.items()) reply[key] = std::move(value);
    replyJson(res, 200, toJsonText(reply));
}

// Errors always have the shape {"ok": false, "error": message}, with whatever status the caller
// chooses.
void replyError(HttpReply& res, int status, const std::string& message) {
    replyJson(res, status, toJsonText(Json{{"ok", false}, {"error", message}}));
}

// 'sha256-…' of each inline script of the pages: those run, and no other.
std::string scriptSources() {
    // Built only once, through the static in pageHeaders, so each script is hashed once per
    // process.
    std::string sources;
    for (std::string_view script : pageScripts()) {
        unsigned char hash[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(script.data()), script.size());
        char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(base64, sizeof base64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
        // Each hash is standard (not URL-safe) base64 with a leading space, ready to follow
        // "script-src" directly.
        sources += " 'sha256-" + std::string(base64) + "'";
    }
    return sources;
}

// The headers of the pages, and of the files under /updates/ (one may be a page).
const std::vector<std::pair<std::string, std::string>>& pageHeaders() {
    // The pages need nothing but their own inline style and scripts; the board asks for itself
    // again (connect-src).
    static const std::vector<std::pair<std::string, std::string>> headers{
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; script-src" + scriptSources() +
             "; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-cache"}};
    // A function-local static: it is built on the first call, which the language makes
    // thread-safe, and then shared by every page reply.
    return headers;
}

void replyHtml(HttpReply& res, int status, std::string html) {
    res.status = status;
    // Replaces any headers already set, so callers that add their own (board's ETag) must do so
    // after this call.
    res.headers = pageHeaders();
    // A page is one request with no assets: no need to keep the connection open.
    res.headers.emplace_back("Connection", "close");
    res.contentType = kHtmlType;
    res.body = std::move(html);
}

PageLanguage languageOf(const HttpRequest& req) {
    // Any value other than exactly "en", an absent parameter included, gives the other language.
    return req.param("lang") == "en" ? PageLanguage::en : PageLanguage::af;
}

// A quoted 64-bit FNV-1a of the texts: the same inputs, the same tag.
std::string entityTag(std::initializer_list<std::string_view> parts) {
    // The FNV-1a offset basis; each byte is XORed in and then multiplied by the FNV prime,
    // wrapping modulo 2^64.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::string_view part : parts) {
        for (unsigned char c : part) hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xff) * 1099511628211ull;  // keeps ("ab","c") apart from ("a","bc")
    }
    // Sixteen hex digits, two quotes and the terminating NUL need 19 bytes, so 24 is enough.
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

// The request body as a JSON object; otherwise a 400 reply has been written.
std::optional<Json> objectBody(const HttpRequest& req, HttpReply& res) {
    // Filled by parseJson with a description, which then goes straight into the 400 message.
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
    // Callers must return at once on nullopt, because the reply already holds the 400.
    return body;
}

// A text member; absent gives `fallback` when there is one. Otherwise the reason it is wrong.
Expected<std::string, std::string> textMember(const Json& body, const char* key,
                                              std::optional<std::string> fallback = std::nullopt) {
    // A member that is present but not a string is an error even when a fallback exists. Only an
    // absent member takes the fallback.
    auto it = body.find(key);
    if (it == body.end() && fallback) return *fallback;
    if (it == body.end() || !it->is_string()) return unexpected(std::string(key) + " must be a text.");
    return it->get<std::string>();
}

// Trims only space, tab, CR and LF at both ends. For "  bob\n", begin is 2 and the last kept index
// is 4, which gives "bob". Text that is all blanks gives "".
std::string trimAscii(const std::string& text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// A whole number in a query parameter: digits only, at most `largest`.
std::optional<std::int64_t> wholeParam(const std::string& text, std::int64_t largest) {
    // At most 16 digits keeps the value below 10^16, far under the int64 maximum, so the loop
    // below cannot overflow.
    if (text.empty() || text.size() > 16) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        // Signs, spaces and any other non-digit refuse the parameter, so "-1" and "+5" both fail.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > largest) return std::nullopt;
    return value;
}

// Without a "wait" member, a request waits the longest time.
struct EventsRequest {
    Revisions known;
    std::chrono::seconds wait{kLongestWaitSeconds};
};

Expected<EventsRequest, std::string> readEventsRequest(const Json& body) {
    EventsRequest request;
    auto competitions = body.find("competitions");
    // An absent member and one that is not an object give the same 400.
    if (competitions == body.end() || !competitions->is_object())
        return unexpected(std::string("competitions must be an object of ids and revisions."));
    if (competitions->size() > kMaxWaitedCompetitions)
        return unexpected(std::string("competitions may name at most 10000 competitions."));
    for (const auto& [id, rev] : competitions->items()) {
        if (id.empty() || id.size() > kMaxCompetitionIdLength)
            return unexpected(std::string("competitions must name ids of 1 to 200 characters."));
        // The bound is 2^53−1, the largest integer a double holds exactly, so the cast below to
        // int64 keeps the value unchanged.
        if (!isWholeNumber(rev) || rev.get<double>() < 0 || rev.get<double>() > 9007199254740991.0)
            return unexpected("competitions." + id + " must be a whole number, 0 or more.");
        // A repeated id in the JSON object leaves only one entry here, as the parser kept it.
        request.known[id] = static_cast<std::int64_t>(rev.get<double>());
    }
    if (body.contains("wait")) {
        const Json& wait = body["wait"];
        // Fractions and negatives are refused, while very large values are accepted and cut below.
        if (!isWholeNumber(wait) || wait.get<double>() < 0)
            return unexpected(std::string("wait must be a whole number of seconds, 0 or more."));
        // Longer waits are cut to what this site holds a request for.
        request.wait = std::chrono::seconds(
            static_cast<int>(std::min(wait.get<double>(), static_cast<double>(kLongestWaitSeconds))));
    }
    return request;
}

bool isSafeHost(const std::string& host) {
    // Used before a Host header is built into a URL. Only letters, digits and ".-:[]" pass, which
    // covers names, IPv4, ports and bracketed IPv6, and nothing longer than 255 bytes passes.
    if (host.empty() || host.size() > 255) return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) &&
            std::string_view(".-:[]").find(c) == std::string::npos)
            return false;
    return true;
}

}  // namespace

// Holds the request handlers and the state they share: the store, the options, the log-in limiter
// and the board of waits for news.
class Website::Routes : public HttpRoutes {
  public:
    // Members start in declaration order, so store_ is set before news_ is built with a lambda
    // that captures the store.
    Routes(SiteStore& store, const WebsiteOptions& options)
        : store_(store),
          options_(options),
          news_(
              [&store](const Revisions& asked) {
                  // The NewsBoard's lookup: it takes the ids of the asked revisions and reads
                  // their current revisions from the store.
                  std::vector<std::string> ids;
                  for (const auto& entry : asked) ids.push_back(entry.first);
                  return store.revisions(ids);
              },
              kMaxWaitsPerUser) {
        // Lets the store report changes to news_. The destructor clears it again so the store
        // keeps no pointer to a NewsBoard that is gone.
        store_.setNewsFeed(&news_);
    }
    ~Routes() override { store_.setNewsFeed(nullptr); }

    // Routes on exact method and path pairs. A known path with another method falls through to the
    // 404 refusal.
    HttpReply answer(const HttpRequest& req) override {
        HttpReply res;
        const std::string& path = req.path;
        const std::string& method = req.method;
        if (method == "POST" && path == "/api/v1/login")
            login(req, res);
        else if (method == "POST" && path == "/api/v1/logout")
            logout(req, res);
        else if (method == "GET" && path == "/api/v1/me")
            me(req, res);
        else if (method == "GET" && path == "/api/v1/competitions")
            competitions(req, res);
        else if (method == "POST" && path == "/api/v1/sync")
            sync(req, res);
        else if (method == "GET" && path == "/api/v1/history")
            history(req, res);
        else if (method == "POST" && path == "/api/v1/events")
            events(req, res);
        else if (method == "GET" && path == "/api/publish.php")
            testPublish(req, res);
        else if (method == "POST" && path == "/api/publish.php")
            publish(req, res);
        else if (method == "DELETE" && path == "/api/publish.php")
            unpublish(req, res);
        else if (method == "GET" && path.starts_with("/c/") && path.find('/', 3) == std::string::npos)
            page(req, res, path.substr(3));
        else if (method == "GET" && path.starts_with("/c/") && path.ends_with("/board") &&
                 path.find('/', 3) == path.size() - 6)
            board(req, res, path.substr(3, path.size() - 9));
        else if (method == "GET" && path == "/")
            replyHtml(res, 200, renderIndexPage(store_.publications(), languageOf(req)));
        else if (method == "GET" && path.starts_with("/updates/") && !options_.staticDir.empty())
            updateFile(req, res, path.substr(9));
        else
            res = refusal(req, 404);
        // Only updateFile leaves the body empty and names a file, which the server sends.
        return res;
    }

    // Status 500 is always a JSON error, even for page paths. Other statuses give JSON under /api/
    // and the not-found page elsewhere, with the status kept.
    HttpReply refusal(const HttpRequest& req, int status) override {
        HttpReply res;
        if (status == 500) {
            replyError(res, 500, "The website failed to handle the request.");
        } else if (req.path.starts_with("/api/")) {
            replyError(res, status,
                       status == 413   ? "The request is too large."
                       : status == 404 ? "No such operation."
                       : status == 415 ? "The request body must be sent uncompressed."
                       : status == 503 ? "The website is stopping. Try again in a moment."
                                       : "HTTP " + std::to_string(status));
        } else {
            replyHtml(res, status, renderNotFoundPage(languageOf(req)));
        }
        return res;
    }

    // A log-in takes an argon2id hash of 64 MiB: they queue apart, two at a time.
    bool isSlow(const HttpRequest& req) const override {
        return req.method == "POST" && req.path == "/api/v1/login";
    }

  private:
    // Only the SHA hash of the token is looked up, so the store never holds the token itself.
    std::optional<User> sessionUser(const HttpRequest& req) {
        const std::string token = req.header("X-Vangbord-Session");
        if (token.empty() || token.size() > kMaxTokenLength) return std::nullopt;
        return store_.sessionUser(tokenHash(token));
    }

    // On failure the 401 is already written; callers only test the optional and return.
    std::optional<User> requireSession(const HttpRequest& req, HttpReply& res) {
        auto user = sessionUser(req);
        if (!user) replyError(res, 401, "Not logged in, or the session has ended.");
        return user;
    }

    // Order matters: limits on the fields, then the limiter, then the store, so oversized or
    // throttled attempts never reach password hashing.
    void login(const HttpRequest& req, HttpReply& res) {
        auto body = objectBody(req, res);
        if (!body) return;
        auto username = textMember(*body, "username");
        auto password = textMember(*body, "password");
        auto device = textMember(*body, "device", "");
        // The first bad field wins. A missing device counts as "" and is not an error.
        for (const auto* field : {&username, &password, &device}) {
            if (!*field) return replyError(res, 400, field->error());
        }
        if (device->size() > kMaxDeviceLength) return replyError(res, 400, "device is too long.");
        const std::string name = trimAscii(*username);
        const std::string& address = req.address;
        // No account has a longer name; refused before the limiter or the store keeps it.
        if (name.size() > kMaxUserNameLength) return replyError(res, 401, "Wrong username or password.");
        // Checked before the password, so a throttled name or address is refused with 429 even
        // when the password is right.
        if (!limiter_.tryAttempt(name, address))
            return replyError(res, 429, "Too many failed log-ins. Wait 15 minutes and try again.");

        auto account = store_.findAccount(name);
        // An unknown name still runs verifyDummyPassword on the password and then counts as
        // failed, giving the same 401 as a wrong password.
        const bool valid = account ? verifyPassword(account->passwordHash, *password)
                                   : (verifyDummyPassword(*password), false);
        if (!valid) return replyError(res, 401, "Wrong username or password.");
        // Called only after a verified password; failures are not reported to the limiter here.
        limiter_.recordSuccess(name, address);
        // The plain token goes only to the client. The store keeps its hash together with the user
        // id and device.
        const std::string token = generateToken();
        store_.addSession(tokenHash(token), account->user.id, *device);
        replyOk(res, {{"token", token}, {"user", userJson(account->user)}});
    }

    void logout(const HttpRequest& req, HttpReply& res) {
        if (!requireSession(req, res)) return;
        // The header was just validated by requireSession, so the session removed is the one that
        // made this request.
        store_.removeSession(tokenHash(req.header("X-Vangbord-Session")));
        replyOk(res);
    }

    void me(const HttpRequest& req, HttpReply& res) {
        if (auto user = requireSession(req, res)) replyOk(res, {{"user", userJson(*user)}});
    }

    void competitions(const HttpRequest& req, HttpReply& res) {
        if (requireSession(req, res)) replyOk(res, {{"competitions", toJsonList(store_.competitions())}});
    }

    // Checks the session before parsing the body, so an unauthenticated client gets 401 whatever
    // it sent.
    void sync(const HttpRequest& req, HttpReply& res) {
        const auto started = std::chrono::steady_clock::now();
        auto user = requireSession(req, res);
        if (!user) return;
        auto body = objectBody(req, res);
        if (!body) return;
        auto request = syncRequestFromJson(*body);
        if (!request) return replyError(res, 400, request.error());
        auto reply = store_.sync(*user, *request);
        // Failures of the store's sync are answered as refusals of rights (403), not as bad
        // requests.
        if (!reply) return replyError(res, 403, reply.error());
        replyJson(res, 200, toJsonText(toJson(*reply)));
        // The time the site spent on it, for monitoring (and the benchmark).
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - started;
        // The time counts from before the session check, so it covers session lookup, parsing, the
        // store and serialising.
        res.headers.emplace_back("Server-Timing", "app;dur=" + std::to_string(spent.count()));
    }

    // Reading a competition's history takes what reading it by `sync` takes: a session.
    void history(const HttpRequest& req, HttpReply& res) {
        if (!requireSession(req, res)) return;
        const std::string competition = req.param("competition");
        if (competition.empty() || competition.size() > kMaxCompetitionIdLength)
            return replyError(res, 400, "competition must be an id of 1 to 200 characters.");
        std::optional<std::string> key;
        // A key parameter that is present but empty is refused. With no key parameter at all, the
        // store gets nullopt.
        if (req.query.count("key")) {
            key = req.param("key");
            if (key->empty() || key->size() > kMaxEntryKeyLength)
                return replyError(res, 400, "key must be a text of 1 to 1000 characters.");
        }
        // Without parameters, history starts at revision 0 and returns pages of 1000.
        std::int64_t since = 0, limit = kHistoryPage;
        if (req.query.count("since")) {
            auto number = wholeParam(req.param("since"), kMaxRevision);
            if (!number) return replyError(res, 400, "since must be a whole number, 0 or more.");
            since = *number;
        }
        if (req.query.count("limit")) {
            auto number = wholeParam(req.param("limit"), kMaxHistoryPage);
            // wholeParam allows 0, so the lower bound of 1 is checked here.
            if (!number || *number < 1)
                return replyError(
                    res, 400,
                    "limit must be a whole number from 1 to " + std::to_string(kMaxHistoryPage) + ".");
            limit = *number;
        }
        replyJson(res, 200, toJsonText(toJson(store_.history(competition, key, since, limit))));
    }

    // A long-poll: answered once a competition asked for is past the revision given, or with
    // no news at the end of the wait. The session's rights are those of reading by sync.
    void events(const HttpRequest& req, HttpReply& res) {
        // Session, body and request are all checked now. Only the wait itself is deferred.
        auto user = requireSession(req, res);
        if (!user) return;
        auto body = objectBody(req, res);
        if (!body) return;
        auto request = readEventsRequest(*body);
        if (!request) return replyError(res, 400, request.error());
        // The server calls this later with a LateAnswer. userId and the parsed request are moved
        // into the lambda so they outlive this handler.
        res.later = [this, userId = user->id,
                     request = std::move(*request)](std::shared_ptr<LateAnswer> late) {
            // Sends {"ok": true, "news": {id: revision, …}}. It keeps late alive through its own
            // copy of the shared pointer for as long as the board holds it.
            auto answer = [late](const Revisions& news) {
                HttpReply reply;
                Json list = Json::object();
                for (const auto& [id, rev] : news) list[id] = rev;
                replyOk(reply, {{"news", std::move(list)}});
                late->send(std::move(reply));
            };
            // A false return means the wait was not registered, so the refusal must be sent here
            // or the request would never get an answer.
            if (!news_.wait(userId, request.known, request.wait, std::move(answer))) {
                HttpReply reply;
                replyError(reply, 429, "Too many open waits for news: at most 8 per user.");
                late->send(std::move(reply));
            }
        };
    }

    // Either credential may publish: an upload token, or the session of a user who may edit.
    bool mayPublish(const HttpRequest& req, HttpReply& res) {
        // An upload token, when sent, decides alone: a bad token is refused even if a valid
        // session header also comes.
        const std::string token = req.header("X-Vangbord-Token");
        if (!token.empty()) {
            if (token.size() <= kMaxTokenLength && store_.uploadTokenExists(tokenHash(token))) return true;
            replyError(res, 401, "The upload token is not valid.");
            return false;
        }
        // Without this check, requireSession would answer "Not logged in", which is wrong for a
        // client that sent neither credential.
        if (req.header("X-Vangbord-Session").empty()) {
            replyError(res, 401, "Send an upload token or log in.");
            return false;
        }
        auto user = requireSession(req, res);
        // Only the role "viewer" is refused. Every other role with a valid session may publish.
        if (user && user->role == "viewer") {
            replyError(res, 403, "Viewers cannot publish results.");
            return false;
        }
        return user.has_value();
    }

    // A GET lets a client check its credentials without publishing anything.
    void testPublish(const HttpRequest& req, HttpReply& res) {
        if (mayPublish(req, res)) replyOk(res);
    }

    void publish(const HttpRequest& req, HttpReply& res) {
        if (!mayPublish(req, res)) return;
        // The raw body is measured before it is parsed, so an oversized document is never parsed.
        if (req.body.size() > options_.maxResultsDocument)
            return replyError(res, 413, "The results document is too large.");
        auto document = objectBody(req, res);
        if (!document) return;
        if (auto problem = resultsDocumentProblem(*document)) return replyError(res, 400, *problem);
        // Reads slug and name as texts only after resultsDocumentProblem returned nothing for the
        // document.
        const std::string slug = (*document)["slug"].get<std::string>();
        // The document is stored as re-serialised JSON, not as the bytes that were received.
        store_.publish(slug, (*document)["name"].get<std::string>(), toJsonText(*document));
        Json reply = Json::object();
        // The url member is left out when no public address is configured and the Host header does
        // not pass isSafeHost.
        if (auto base = siteAddress(req); !base.empty()) reply["url"] = base + "/c/" + slug;
        replyOk(res, std::move(reply));
    }

    void unpublish(const HttpRequest& req, HttpReply& res) {
        if (!mayPublish(req, res)) return;
        // The slug comes from the query string, because a DELETE carries no body here.
        const std::string slug = req.param("slug");
        if (!isSafeSlug(slug)) return replyError(res, 400, "slug is missing or not a valid slug.");
        store_.unpublish(slug);
        replyOk(res);
    }

    void page(const HttpRequest& req, HttpReply& res, const std::string& slug) {
        // An unsafe slug, an unknown slug and a stored document that no longer parses all give the
        // same 404 page.
        auto publication = isSafeSlug(slug) ? store_.publication(slug) : std::nullopt;
        auto document = publication ? parseJson(publication->document) : std::nullopt;
        if (!document) return replyHtml(res, 404, renderNotFoundPage(languageOf(req)));
        replyHtml(res, 200, renderResultsPage(*document, publication->publishedAt, languageOf(req)));
    }

    // The big-screen board; its script revalidates it, so an unchanged board is answered 304.
    void board(const HttpRequest& req, HttpReply& res, const std::string& slug) {
        auto publication = isSafeSlug(slug) ? store_.publication(slug) : std::nullopt;
        auto document = publication ? parseJson(publication->document) : std::nullopt;
        if (!document) return replyHtml(res, 404, renderNotFoundPage(languageOf(req)));
        BoardOptions options;
        options.language = languageOf(req);
        const std::string theme = req.param("theme");
        // Any other value, or none, gives the system theme. The raw parameter still goes into the
        // tag.
        options.theme = theme == "dark"    ? BoardTheme::dark
                        : theme == "light" ? BoardTheme::light
                                           : BoardTheme::system;
        options.seconds = boardSeconds(req.param("seconds"));
        const std::string seconds = std::to_string(options.seconds);
        // The tag covers everything the page depends on, so a new publication, language, theme or
        // interval gives a new tag.
        options.tag =
            entityTag({publication->document, publication->publishedAt, req.param("lang"), theme, seconds});
        // Called first so the page headers are in place on a 304 too. The ETag is then appended
        // after them.
        replyHtml(res, 200, {});
        res.headers.emplace_back("ETag", options.tag);
        // Compared as a whole string: a list of tags or a weak tag in If-None-Match does not
        // match.
        if (req.header("If-None-Match") == options.tag) {
            res.status = 304;
            return;
        }
        // The board is rendered only when it must be sent, so a revalidation that matches costs
        // only the store read and the hash.
        res.body = renderBoardPage(*document, options);
    }

    // The configured public address, else the one the request came to.
    std::string siteAddress(const HttpRequest& req) const {
        // The constructor has already stripped trailing slashes, so adding "/c/" + slug gives a
        // single slash.
        if (!options_.publicUrl.empty()) return options_.publicUrl;
        const std::string host = req.header("Host");
        if (!isSafeHost(host)) return {};
        // The scheme depends only on whether this server has a TLS certificate, not on the request
        // itself.
        return (options_.tlsCert.empty() ? "http://" : "https://") + host;
    }

    // A file of the static folder, named by the rest of the path. The decoded path is the file
    // name byte by byte: no control character (a NUL would open a shorter name than the one the
    // type is taken from), no empty, "." or ".." part.
    void updateFile(const HttpRequest& req, HttpReply& res, const std::string& name) {
        // A trailing slash would name a folder, and getline would not see the empty last part, so
        // it is refused here.
        bool valid = !name.empty() && name.back() != '/';
        // Backslash is refused so that no part can hide a separator on platforms that use it.
        for (unsigned char c : name) valid = valid && c >= 0x20 && c != 0x7F && c != '\\';
        std::istringstream parts(name);
        for (std::string part; valid && std::getline(parts, part, '/');)
            valid = !part.empty() && part != "." && part != "..";
        if (!valid) return replyHtml(res, 404, renderNotFoundPage(languageOf(req)));
        // The type comes only from the extension; any other extension is served as octet-stream.
        const std::string extension = std::filesystem::path(name).extension().string();
        res.contentType = extension == ".json"                          ? "application/json"
                          : extension == ".html" || extension == ".htm" ? "text/html"
                          : extension == ".txt"                         ? "text/plain"
                                                                        : "application/octet-stream";
        // The update files get the page headers, because one of them may be an HTML page.
        res.headers = pageHeaders();
        // The body stays empty; the server sends this file. A missing file is left to the server
        // to handle.
        res.file = options_.staticDir + "/" + name;
    }

    SiteStore& store_;
    const WebsiteOptions& options_;
    LoginLimiter limiter_;
    NewsBoard news_;
};

namespace {

// Opened in binary so the PEM text arrives exactly as stored.
std::string readPemFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that is missing, unreadable or empty all throw, which stops the Website from being
    // built.
    if (!in || text.str().empty()) throw std::runtime_error("cannot read " + file);
    return text.str();
}

}  // namespace

// Every check throws before any server exists, so a bad option never leaves a half-started site.
Website::Website(SiteStore& store, WebsiteOptions options) : options_(std::move(options)) {
    if (options_.tlsCert.empty() != options_.tlsKey.empty())
        throw std::runtime_error("--tls-cert and --tls-key go together");
    TlsFiles tls;
    if (!options_.tlsCert.empty()) tls = {readPemFile(options_.tlsCert), readPemFile(options_.tlsKey)};
    while (!options_.publicUrl.empty() && options_.publicUrl.back() == '/') options_.publicUrl.pop_back();
    if (!options_.staticDir.empty() && !std::filesystem::is_directory(options_.staticDir))
        throw std::runtime_error("cannot serve the folder " + options_.staticDir);
    // Built before the server, because the server keeps a reference to *routes_ and Routes keeps
    // one to options_.
    routes_ = std::make_unique<Routes>(store, options_);
    server_ = std::make_unique<HttpServer>(*routes_, options_.limits, std::move(tls));
}

Website::~Website() = default;

// Delegates to the server; the returned int is whatever HttpServer::bind returns.
int Website::bind(const std::string& host, int port) {
    return server_->bind(host, port);
}

// Delegates to the server's run; the handlers above are called from there.
void Website::run() {
    server_->run();
}

// Delegates to the server's stop. While the site stops, the server can answer with 503, which
// refusal words for the API.
void Website::stop() {
    server_->stop();
}

}  // namespace vb::site
