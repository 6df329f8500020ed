/*
 * Drives a running test server over HTTP and turns every reply into a SiteReply. The reply keeps
 * the status, the raw text and the body parsed as JSON where possible. The SiteTest fixtures keep
 * one lazily started server per store in a static map that lives until the suite tears down. Each
 * server gets four accounts with "pw-" passwords, and one login per user is cached so that token
 * and userId reuse it. StoreTest runs the same tests against each store and skips PostgreSQL runs
 * when no shared instance exists.
 */
#include "site_client.h"

#include <gtest/gtest.h>

namespace vb::site {
namespace {

// A failed request leaves status 0, empty text and a null body. A body that is not JSON keeps only
// the status and the text.
SiteReply toReply(const httplib::Result& result) {
    SiteReply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.text = result->body;
    if (auto json = parseJson(result->body)) reply.body = *json;
    return reply;
}

}  // namespace

// Connects over loopback to the port of the given server.
SiteClient::SiteClient(const TestServer& server)
    : SiteClient(std::make_unique<httplib::Client>("127.0.0.1", server.port())) {}

SiteClient::SiteClient(std::unique_ptr<httplib::Client> client) : client_(std::move(client)) {
    // Waits up to 60 seconds for a reply before the request fails.
    client_->set_read_timeout(60, 0);
}

SiteReply SiteClient::get(const std::string& path, const httplib::Headers& headers) {
    return toReply(client_->Get(path, headers));
}

SiteReply SiteClient::post(const std::string& path, const Json& body, const httplib::Headers& headers) {
    return postText(path, toJsonText(body), headers);
}

SiteReply SiteClient::postText(const std::string& path, const std::string& body,
                               const httplib::Headers& headers) {
    // The body is always labelled application/json, even for postText's raw text.
    return toReply(client_->Post(path, headers, body, "application/json"));
}

SiteReply SiteClient::del(const std::string& path, const httplib::Headers& headers) {
    return toReply(client_->Delete(path, headers));
}

SiteReply SiteClient::login(const std::string& name, const std::string& password) {
    return post("/api/v1/login", {{"username", name}, {"password", password}, {"device", "Vangbord"}});
}

std::string SiteClient::sessionOf(const std::string& name, const std::string& password) {
    auto reply = login(name, password);
    EXPECT_EQ(reply.status, 200) << reply.text;
    // Returns an empty token when the reply is not an object with a token. The EXPECT above
    // records the failure but does not stop the test.
    return reply.body.is_object() && reply.body.contains("token") ? reply.body["token"].get<std::string>()
                                                                  : "";
}

SiteReply SiteClient::sync(const std::string& token, const std::string& competition, std::int64_t since,
                           const Json& changes) {
    return post("/api/v1/sync", {{"competition", competition}, {"since", since}, {"changes", changes}},
                session(token));
}

std::string storeName(const ::testing::TestParamInfo<Store>& info) {
    return info.param == Store::sqlite ? "sqlite" : "postgres";
}

struct SiteTest::Site {
    std::unique_ptr<TestServer> server;
    std::map<std::string, Json> logins;
};

// Frees every server of the suite. The next suite's first server call builds a new map.
void SiteTest::TearDownTestSuite() {
    delete sites_;
    sites_ = nullptr;
}

TestServer& SiteTest::server(Store store) {
    // Created on first use, so a suite that never asks for a server starts none.
    if (!sites_) sites_ = new std::map<Store, Site>();
    Site& site = (*sites_)[store];
    if (!site.server) {
        if (store == Store::sqlite) {
            site.server = std::make_unique<TestServer>();
        } else {
            TestPostgres* postgres = TestPostgres::shared();
            // A PostgreSQL server needs the shared instance, and each server gets a new database
            // from it.
            if (!postgres) throw std::runtime_error("PostgreSQL is not installed");
            site.server = std::make_unique<TestServer>(std::vector<std::string>{}, postgres->newDatabase());
        }
        for (auto [name, role] :
             {std::pair{"anna", "admin"}, {"sam", "scorer"}, {"sue", "scorer"}, {"vic", "viewer"}})
            site.server->addUser(name, role, std::string("pw-") + name);
    }
    return *site.server;
}

std::string SiteTest::token(const std::string& name, Store store) {
    server(store);
    // The login reply is cached per store and name, and only a null entry triggers a new login.
    auto& login = (*sites_)[store].logins[name];
    if (login.is_null()) login = SiteClient(server(store)).login(name, "pw-" + name).body;
    return login.value("token", "");
}

std::string SiteTest::userId(const std::string& name, Store store) {
    token(name, store);
    // Reads the user id from the login reply cached by token().
    return (*sites_)[store].logins[name]["user"].value("id", "");
}

void StoreTest::SetUp() {
    if (GetParam() == Store::postgres && !TestPostgres::shared())
        GTEST_SKIP() << "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/postgres)";
}

std::string StoreTest::freshDatabase() {
    // SQLite gets an empty string, and PostgreSQL gets a new database.
    return GetParam() == Store::postgres ? TestPostgres::shared()->newDatabase() : std::string();
}

httplib::Headers session(const std::string& token) {
    return {{"X-Vangbord-Session", token}};
}

Json change(const std::string& key, const Json& value) {
    // Every change carries the same fixed time.
    return {{"key", key}, {"value", value}, {"time", "2025-03-01T08:15:00.000Z"}};
}

}  // namespace vb::site
