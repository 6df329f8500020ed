#include "site_client.h"

#include <gtest/gtest.h>

namespace vb::site {
namespace {

SiteReply toReply(const httplib::Result& result) {
    SiteReply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.text = result->body;
    if (auto json = parseJson(result->body)) reply.body = *json;
    return reply;
}

}  // namespace

SiteClient::SiteClient(const TestServer& server)
    : SiteClient(std::make_unique<httplib::Client>("127.0.0.1", server.port())) {}

SiteClient::SiteClient(std::unique_ptr<httplib::Client> client) : client_(std::move(client)) {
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
    return reply.body.is_object() && reply.body.contains("token") ? reply.body["token"].get<std::string>()
                                                                  : "";
}

SiteReply SiteClient::sync(const std::string& token, const std::string& competition, std::int64_t since,
                           const Json& changes) {
    return post("/api/v1/sync", {{"competition", competition}, {"since", since}, {"changes", changes}},
                session(token));
}

void SiteTest::SetUpTestSuite() {
    server_ = new TestServer();
    logins_ = new std::map<std::string, Json>();
    for (auto [name, role] :
         {std::pair{"anna", "admin"}, {"sam", "scorer"}, {"sue", "scorer"}, {"vic", "viewer"}})
        server_->addUser(name, role, std::string("pw-") + name);
}

void SiteTest::TearDownTestSuite() {
    delete logins_;
    delete server_;
    logins_ = nullptr;
    server_ = nullptr;
}

std::string SiteTest::token(const std::string& name) {
    auto& login = (*logins_)[name];
    if (login.is_null()) login = SiteClient(*server_).login(name, "pw-" + name).body;
    return login.value("token", "");
}

std::string SiteTest::userId(const std::string& name) {
    token(name);
    return (*logins_)[name]["user"].value("id", "");
}

httplib::Headers session(const std::string& token) {
    return {{"X-Vangbord-Session", token}};
}

Json change(const std::string& key, const Json& value) {
    return {{"key", key}, {"value", value}, {"time", "2025-03-01T08:15:00.000Z"}};
}

}  // namespace vb::site
