#pragma once
// A throw-away PostgreSQL server for the tests: initdb in a temporary folder, postgres with its
// Unix socket in that folder (the port only names the socket, so parallel test programs never
// meet), run as nobody when the tests run as root. It stops with the test program, also when
// that dies, and its folder goes with it.

#include <sys/types.h>

#include <string>

namespace vb {

class TestPostgres {
  public:
    // The one of this test program, started on first use; nullptr when PostgreSQL is not
    // installed (/usr/lib/postgresql/*/bin). Throws, with the server's log, when it does not start.
    static TestPostgres* shared();

    // A new empty database, as a postgresql:// address.
    std::string newDatabase();

    ~TestPostgres();
    TestPostgres(const TestPostgres&) = delete;
    TestPostgres& operator=(const TestPostgres&) = delete;

  private:
    explicit TestPostgres(const std::string& bin);
    void stop();

    std::string folder_;
    int port_ = 0;
    pid_t pid_ = -1;
    int databases_ = 0;
};

}  // namespace vb
