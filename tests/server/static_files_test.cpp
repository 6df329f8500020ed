// The files of --static under /updates/, against the real server.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "site_client.h"

namespace vb::site {
namespace {

TEST(UpdateFiles, ComeWithTheirOwnTypeAndThePagesHeaders) {
    TestServer probe;  // a folder for the files that outlives the server under test
    const std::string dir = probe.folder() + "/updates";
    std::filesystem::create_directory(dir);
    std::ofstream(dir + "/latest.json") << R"({"version":"0.2.0"})";
    std::ofstream(dir + "/setup.exe") << "MZ";
    TestServer server({"--static", dir});
    httplib::Client http("127.0.0.1", server.port());

    auto page = http.Get("/");
    auto manifest = http.Get("/updates/latest.json");
    ASSERT_TRUE(page && manifest);
    EXPECT_EQ(manifest->status, 200);
    EXPECT_EQ(manifest->get_header_value("Content-Type"), "application/json");
    auto installer = http.Get("/updates/setup.exe");
    ASSERT_TRUE(installer);
    EXPECT_EQ(installer->get_header_value("Content-Type"), "application/octet-stream");
    for (const char* header : {"Content-Security-Policy", "Referrer-Policy", "X-Content-Type-Options"}) {
        EXPECT_FALSE(page->get_header_value(header).empty()) << header;
        EXPECT_EQ(manifest->get_header_value(header), page->get_header_value(header)) << header;
    }

    // The decoded path names the file byte by byte: a NUL must not cut it short of a false extension.
    for (const char* path :
         {"/updates/latest.json%00.html", "/updates/latest.json%00", "/updates/latest.json%0A",
          "/updates/%01latest.json", "/updates/latest.json%7F"}) {
        auto reply = http.Get(path);
        ASSERT_TRUE(reply) << path;
        EXPECT_TRUE(reply->status == 400 || reply->status == 404) << path << ": " << reply->status;
        EXPECT_EQ(reply->body.find("0.2.0"), std::string::npos) << path;
    }
}

}  // namespace
}  // namespace vb::site
