#pragma once
// A JSON client of a running test server, as the program talks to it.

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <memory>
#include <string>

#include "model/json.h"
#include "support/test_postgres.h"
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

// Where the website under test keeps its data.
enum class Store { sqlite, postgres };
std::string storeName(const ::testing::TestParamInfo<Store>& info);

// One server per store for a whole test suite, with the accounts anna (admin), sam and sue
// (scorers) and vic (viewer); each one's password is "pw-" and the name. A server starts on its
// first use.
class SiteTest : public ::testing::Test {
  protected:
    static void TearDownTestSuite();
    static TestServer& server(Store store = Store::sqlite);
    // A session of the user, logged in once per suite and store.
    static std::string token(const std::string& name, Store store = Store::sqlite);
    static std::string userId(const std::string& name, Store store = Store::sqlite);
    SiteClient client() { return SiteClient(server()); }

  private:
    struct Site;
    static inline std::map<Store, Site>* sites_ = nullptr;
};

// The tests of a StoreTest run against each store (INSTANTIATE_STORE_TESTS); without PostgreSQL
// installed, its runs are skipped.
class StoreTest : public SiteTest, public ::testing::WithParamInterface<Store> {
  protected:
    void SetUp() override;
    TestServer& server() { return SiteTest::server(GetParam()); }
    std::string token(const std::string& name) { return SiteTest::token(name, GetParam()); }
    std::string userId(const std::string& name) { return SiteTest::userId(name, GetParam()); }
    SiteClient client() { return SiteClient(server()); }
    // The store for a server of the test's own: a new database, or (empty) its own data file.
    std::string freshDatabase();
};

#define INSTANTIATE_STORE_TESTS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite, ::testing::Values(Store::sqlite, Store::postgres), storeName)

httplib::Headers session(const std::string& token);
// A change list element as the program sends it.
Json change(const std::string& key, const Json& value);

}  // namespace vb::site
