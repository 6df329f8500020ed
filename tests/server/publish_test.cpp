// The publish service and the published page on each store, the update files and HTTPS, against
// the real server.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "site_client.h"

namespace vb::site {
namespace {

// Runs each TEST_P against one Store, given by GetParam(); upload tokens are kept in a static map
// with one per store, so each store's server makes its token once however many tests ask for it.
class PublishTest : public StoreTest {
  protected:
    // Frees the map and clears the pointer, so a later suite starts with no tokens, then hands on
    // to SiteTest's own teardown.
    static void TearDownTestSuite() {
        delete uploadTokens_;
        uploadTokens_ = nullptr;
        SiteTest::TearDownTestSuite();
    }
    // An upload token of the store's server, made once per suite.
    httplib::Headers withToken() {
        if (!uploadTokens_) uploadTokens_ = new std::map<Store, std::string>();
        // operator[] puts an empty string in for a store not seen yet, and empty means that no
        // token has been made.
        std::string& made = (*uploadTokens_)[GetParam()];
        if (made.empty()) made = server().createUploadToken();
        return {{"X-Vangbord-Token", made}};
    }

  private:
    static inline std::map<Store, std::string>* uploadTokens_ = nullptr;
};

// A valid document whose names hold <, >, &, quotes, an apostrophe and a script tag, so the page
// tests can check escaping; weightKg 12.346 with weightDecimals 3 checks the precision shown.
Json resultsDocument(const std::string& slug) {
    // The slug is spliced between two raw strings; the second uses the json delimiter because its
    // text holds a closing parenthesis followed by a quote (in x (A7)), which would end a plain
    // raw string.
    return Json::parse(R"({"format":"vangbord-results","version":1,"slug":")" + slug + R"json(",
      "name":"Kampioenskappe <2025> & \"Wes\"","rulesName":"SAVOF","bonusLabel":"Bonus","weightDecimals":3,
      "updatedAt":"2025-03-01T08:15:00.000Z","days":[1,2],"daysWithResults":[1],
      "teams":[{"position":1,"name":"<script>alert(1)</script>","days":[{"points":31,"position":2},{"points":0,"position":1}],
                "fish":12,"weightKg":12.346,"points":31}],
      "anglers":[{"position":1,"name":"Jan O'Neil","team":"Wes","days":[{"peg":"A7","points":12.5},{"peg":null,"points":null}],
                  "fish":3,"weightKg":2.5,"points":12.5}],
      "draw":[{"day":1,"zones":[{"zone":"A","pegs":[{"peg":"A7","subZone":1,"team":"Wes","angler":"Jan O'Neil"},
                                                   {"peg":"x (A7)","subZone":1,"team":"","angler":"","filler":true}]}]}]})json");
}

TEST_P(PublishTest, TheTestRequestChecksTheCredential) {
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"upload token", withToken(), 200},
        {"scorer session", session(token("sam")), 200},
        {"admin session", session(token("anna")), 200},
        {"viewer session", session(token("vic")), 403},
        {"unknown token", {{"X-Vangbord-Token", "not-a-token"}}, 401},
        {"ended session", session("not-a-session"), 401},
        {"neither", {}, 401},
    };
    auto site = client();
    for (const auto& c : cases) {
        auto reply = site.get("/api/publish.php", c.headers);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.text;
        // ok must be true exactly when the status is 200.
        EXPECT_EQ(reply.body.value("ok", false), c.status == 200) << c.what;
    }
    // A viewer session may not publish, and a delete with an unknown token is refused as
    // unauthenticated.
    EXPECT_EQ(site.post("/api/publish.php", resultsDocument("by-viewer"), session(token("vic"))).status, 403);
    EXPECT_EQ(site.del("/api/publish.php?slug=by-viewer", {{"X-Vangbord-Token", "nope"}}).status, 401);
}

TEST_P(PublishTest, PublishingShowsThePageAndUnpublishingRemovesIt) {
    auto site = client();
    const std::string slug = "kampioenskappe-2025-wes-0a1b2c3d";
    auto published = site.post("/api/publish.php", resultsDocument(slug), session(token("sam")));
    ASSERT_EQ(published.status, 200) << published.text;
    // The reply gives the page's address: the server's url, then /c/ and the slug.
    EXPECT_EQ(published.body["url"], server().url() + "/c/" + slug);

    auto page = site.get("/c/" + slug);
    ASSERT_EQ(page.status, 200);
    // The team name's script tag appears only in escaped form.
    EXPECT_NE(page.text.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    // The page's own script, and no other.
    EXPECT_EQ(page.text.find("<script>alert"), std::string::npos);
    // Equal first and last positions leave room for at most one <script in the whole page.
    EXPECT_EQ(page.text.find("<script"), page.text.rfind("<script"));
    // Each HTML-special character of the name comes out as its entity, and the apostrophe below as
    // &#39;.
    EXPECT_NE(page.text.find("Kampioenskappe &lt;2025&gt; &amp; &quot;Wes&quot;"), std::string::npos);
    EXPECT_NE(page.text.find("Jan O&#39;Neil"), std::string::npos);
    // The weight keeps all three decimals that weightDecimals asks for.
    EXPECT_NE(page.text.find("12.346"), std::string::npos);
    EXPECT_NE(page.text.find("Spanuitslae"), std::string::npos);
    // The default page text differs from the text under ?lang=en, and the home page links the new
    // slug.
    EXPECT_NE(site.get("/c/" + slug + "?lang=en").text.find("Team results"), std::string::npos);
    EXPECT_NE(site.get("/").text.find("/c/" + slug), std::string::npos);

    // Publishing again replaces the page.
    Json renamed = resultsDocument(slug);
    renamed["name"] = "Herdoop";
    ASSERT_EQ(site.post("/api/publish.php", renamed, withToken()).status, 200);
    EXPECT_NE(site.get("/c/" + slug).text.find("Herdoop"), std::string::npos);

    auto removed = site.del("/api/publish.php?slug=" + slug, withToken());
    EXPECT_EQ(removed.status, 200);
    EXPECT_EQ(removed.body["ok"], true);
    EXPECT_EQ(site.get("/c/" + slug).status, 404);
    // Removing a slug that is no longer published still answers 200.
    EXPECT_EQ(site.del("/api/publish.php?slug=" + slug, withToken()).status, 200);  // already gone is fine
    // An encoded ../ in the slug, or no slug at all, is a bad request.
    EXPECT_EQ(site.del("/api/publish.php?slug=..%2Fsite.db", withToken()).status, 400);
    EXPECT_EQ(site.del("/api/publish.php", withToken()).status, 400);
}

TEST_P(PublishTest, RefusedDocumentsSayWhy) {
    struct Case {
        const char* member;
        Json value;
        const char* reason;
    } cases[] = {
        {"format", "vangbord-rules", "format"},
        {"version", 2, "version"},
        {"slug", "../etc/passwd", "slug"},
        {"slug", "-leading", "slug"},
        {"slug", std::string(121, 'a'), "slug"},
        {"slug", nullptr, "slug"},
        {"name", 5, "name"},
        {"weightDecimals", 1.5, "weightDecimals"},
        {"days", "1,2", "days"},
        {"teams", {{"position", 1}}, "teams"},
        {"draw", {1, 2}, "draw"},
    };
    // Each case breaks one member of an otherwise valid document, and the error must name that
    // member; the slug cases try a path, a leading dash, 121 characters and null.
    auto site = client();
    for (const auto& c : cases) {
        Json doc = resultsDocument("refused");
        doc[c.member] = c.value;
        auto reply = site.post("/api/publish.php", doc, withToken());
        EXPECT_EQ(reply.status, 400) << c.member << " " << c.value;
        EXPECT_NE(reply.body.value("error", "").find(c.reason), std::string::npos) << reply.text;
    }
    EXPECT_EQ(site.postText("/api/publish.php", "{not json", withToken()).status, 400);
    Json big = resultsDocument("too-big");
    // A notes member of 5 MiB makes the body too large, which is answered with 413.
    big["notes"] = std::string(5 * 1024 * 1024, 'x');
    EXPECT_EQ(site.post("/api/publish.php", big, withToken()).status, 413);
    // None of the refused documents left a page behind under the slug refused.
    EXPECT_EQ(site.get("/c/refused").status, 404);
}

// The sha256 of a page's inline script, as a Content-Security-Policy source.
std::string scriptSource(const std::string& html) {
    // Only the first inline script counts; the 8 skips the length of "<script>" itself.
    const std::size_t begin = html.find("<script>") + 8;
    const std::string script = html.substr(begin, html.find("</script>", begin) - begin);
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // SHA-256 gives 32 bytes, which base64 turns into 44 characters; EVP_EncodeBlock also writes a
    // closing NUL, which the 2 * EVP_MAX_MD_SIZE buffer has room for.
    EVP_Digest(script.data(), script.size(), hash, &size, EVP_sha256(), nullptr);
    unsigned char base64[2 * EVP_MAX_MD_SIZE];
    EVP_EncodeBlock(base64, hash, static_cast<int>(size));
    return "'sha256-" + std::string(reinterpret_cast<char*>(base64)) + "'";
}

TEST_P(PublishTest, TheBoardIsRevalidatedAndFollowsEachPublication) {
    auto site = client();
    const std::string slug = "bord-2025-0a1b2c3d";
    ASSERT_EQ(site.post("/api/publish.php", resultsDocument(slug), withToken()).status, 200);
    httplib::Client http("127.0.0.1", server().port());
    const std::string path = "/c/" + slug + "/board";

    auto first = http.Get(path);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    // The tag of the first board, sent below to ask whether each later board is the same.
    const std::string tag = first->get_header_value("ETag");
    EXPECT_FALSE(tag.empty());
    EXPECT_NE(first->body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(first->body.find("<script>alert"), std::string::npos);
    // The browser runs the board's script (and would run no other); the phone page's too.
    const std::string policy = first->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find(scriptSource(first->body)), std::string::npos) << policy;
    EXPECT_NE(policy.find(scriptSource(site.get("/c/" + slug).text)), std::string::npos) << policy;
    // connect-src 'self' confines the page's own requests to the origin it came from.
    EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos);

    // Unchanged: a 304 without the page.
    auto same = http.Get(path, {{"If-None-Match", tag}});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 304);
    EXPECT_TRUE(same->body.empty());

    // Each choice of the address is a board of its own.
    for (const char* query : {"?lang=en", "?theme=dark", "?seconds=30"}) {
        // The same tag goes with each query, yet each is answered in full with 200, so each choice
        // carries a tag of its own.
        auto other = http.Get(path + query, {{"If-None-Match", tag}});
        ASSERT_TRUE(other);
        EXPECT_EQ(other->status, 200) << query;
    }

    Json renamed = resultsDocument(slug);
    renamed["name"] = "Herdoop";
    ASSERT_EQ(site.post("/api/publish.php", renamed, withToken()).status, 200);
    // After republishing, the old tag no longer matches: a full 200 comes back with a new tag and
    // the new name.
    auto next = http.Get(path, {{"If-None-Match", tag}});
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
    EXPECT_NE(next->get_header_value("ETag"), tag);
    EXPECT_NE(next->body.find("<h1>Herdoop</h1>"), std::string::npos);

    // An unknown slug, an extra segment, an empty slug, a near-miss suffix and a dot-dot path all
    // give 404.
    const std::vector<std::string> missing{"/c/nobody/board", "/c/" + slug + "/board/more", "/c//board",
                                           "/c/" + slug + "/boards", "/c/../board"};
    for (const std::string& wrong : missing) EXPECT_EQ(site.get(wrong).status, 404) << wrong;
    ASSERT_EQ(site.del("/api/publish.php?slug=" + slug, withToken()).status, 200);
    // Unpublishing removes the board as well.
    EXPECT_EQ(site.get(path).status, 404);
}

INSTANTIATE_STORE_TESTS(PublishTest);

TEST(UpdateFiles, AreServedFromTheStaticFolderOnly) {
    TestServer probe;  // a folder for the files that outlives the server under test
    const std::string dir = probe.folder() + "/updates";
    std::filesystem::create_directory(dir);
    std::ofstream(dir + "/latest.json") << R"({"version":"0.2.0"})";
    TestServer server({"--static", dir});
    SiteClient site(server);
    auto manifest = site.get("/updates/latest.json");
    EXPECT_EQ(manifest.status, 200);
    EXPECT_EQ(manifest.body["version"], "0.2.0");
    // A ../ out of the static folder reaches nothing, and neither does a file that is not in it.
    EXPECT_EQ(site.get("/updates/../site.db").status, 404);
    EXPECT_EQ(site.get("/updates/missing.json").status, 404);
}

// A throw-away self-signed certificate for 127.0.0.1, written as PEM files.
void writeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile) {
    // A P-256 key and a certificate with serial 1, valid from now for 3600 seconds, whose subject
    // CN is 127.0.0.1.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same name and the key signs its own certificate, which is what
    // makes it self-signed.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    FILE* f = std::fopen(certFile.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(keyFile.c_str(), "w");
    // The private key is written without a cipher, so the server can read it with no passphrase.
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
}

TEST(Https, ServesTheInterfaceWithTheGivenCertificate) {
    TestServer probe;
    const std::string cert = probe.folder() + "/cert.pem", key = probe.folder() + "/key.pem";
    writeSelfSignedCertificate(cert, key);
    TestServer server({"--tls-cert", cert, "--tls-key", key});
    server.addUser("sam", "scorer", "pw");
    auto tls = std::make_unique<httplib::Client>("https://127.0.0.1:" + std::to_string(server.port()));
    tls->enable_server_certificate_verification(false);  // self-signed: what counts here is TLS itself
    SiteClient site(std::move(tls));
    auto login = site.login("sam", "pw");
    EXPECT_EQ(login.status, 200) << login.text;
    auto published =
        site.post("/api/publish.php", resultsDocument("tls-1"), session(login.body.value("token", "")));
    // The published address takes the https scheme, since the server serves TLS.
    EXPECT_EQ(published.body["url"], "https://127.0.0.1:" + std::to_string(server.port()) + "/c/tls-1");

    // Plain HTTP to the HTTPS port gets nothing; a certificate that cannot be read stops the start.
    EXPECT_EQ(SiteClient(server).get("/api/v1/me").status, 0);
    // A certificate path that does not exist stops the server under test from starting, which the
    // TestServer constructor reports by throwing.
    EXPECT_THROW(TestServer({"--tls-cert", probe.folder() + "/none.pem", "--tls-key", key}),
                 std::runtime_error);
}

}  // namespace
}  // namespace vb::site
