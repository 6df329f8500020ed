#pragma once
// A JSON client of a running test server, as the program talks to it.

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <memory>
#include <string>

#include "model/json.h"
#include "support/test_server.h"

namespace vb::site {

struct SiteReply {
    int status = 0;  // 0: no reply
    Json body;       // null when the body is not JSON
    std::string text;
};

class SiteClient {
  public:
    explicit SiteClient(const TestServer& server);
    explicit SiteClient(std::unique_ptr<httplib::Client> client);

    SiteReply get(const std::string& path, const httplib::Headers& headers = {});
    SiteReply post(const std::string& path, const Json& body, const httplib::Headers& headers = {});
    SiteReply postText(const std::string& path, const std::string& body,
                       const httplib::Headers& headers = {});
    SiteReply del(const std::string& path, const httplib::Headers& headers = {});

    SiteReply login(const std::string& name, const std::string& password);
    // Logs in and gives the session token; fails the test when that does not work.
    std::string sessionOf(const std::string& name, const std::string& password);
    SiteReply sync(const std::string& token, const std::string& competition, std::int64_t since,
                   const Json& changes = Json::array());

  private:
    std::unique_ptr<httplib::Client> client_;
};

// One server for a whole test suite, with the accounts anna (admin), sam and sue (scorers) and
// vic (viewer); each one's password is "pw-" and the name.
class SiteTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static TestServer& server() { return *server_; }
    // A session of the user, logged in once per suite.
    static std::string token(const std::string& name);
    static std::string userId(const std::string& name);
    SiteClient client() { return SiteClient(server()); }

  private:
    static inline TestServer* server_ = nullptr;
    static inline std::map<std::string, Json>* logins_ = nullptr;
};

httplib::Headers session(const std::string& token);
// A change list element as the program sends it.
Json change(const std::string& key, const Json& value);

}  // namespace vb::site
