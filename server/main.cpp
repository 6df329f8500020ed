// vangbord-server: the self-hostable website of Vangbord (accounts, synchronisation,
// publishing and the published results pages), and its account commands.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "admin_commands.h"
#include "postgres_store.h"
#include "secrets.h"
#include "site_store.h"
#include "sqlite_store.h"
#include "website.h"

namespace {

// Printed to stdout for --help and to stderr after an argument error.
constexpr const char* kUsage = R"(usage:
  vangbord-server [--data FILE | --database URL] [--listen HOST:PORT] [--updates DIR] [--public-url URL]
                  [--tls-cert FILE --tls-key FILE] [--max-connections N]
                  [--max-connections-per-address N] [--timeout SECONDS]
  vangbord-server [--data FILE] user add NAME --role admin|scorer|viewer [--password-stdin]
  vangbord-server [--data FILE] user passwd NAME [--password-stdin]
  vangbord-server [--data FILE] user role NAME --role admin|scorer|viewer
  vangbord-server [--data FILE] user list
  vangbord-server [--data FILE] user remove NAME
  vangbord-server [--data FILE] token create [--label TEXT]
  vangbord-server [--data FILE] token list
  vangbord-server [--data FILE] token remove ID
  vangbord-server [--data FILE] copy-to postgresql://…

  --data FILE      the data file (default vangbord-server.db)
  --database URL   keeps everything in PostgreSQL instead (postgresql://…); several servers
                   may share one database
  copy-to URL      copies every row of the data file into an empty PostgreSQL database
  --listen H:P     address to serve on (default 127.0.0.1:8787; port 0 picks a free port);
                   the first line on stdout is "listening on HOST:PORT"
  --updates DIR    serves the files of DIR under /updates/ (latest.json and the installers);
                   --static DIR is the older name
  --public-url URL the site's address as anglers reach it, for the links publishing returns
  --tls-cert/--tls-key  serve HTTPS with this PEM certificate and key
  --max-connections N   open connections at most (default 512)
  --max-connections-per-address N
                   open connections from one address at most (default 32; 0: no limit,
                   for behind a reverse proxy)
  --timeout SECONDS  time for a request's head to arrive, and the longest silence on a
                   connection (default 10)
)";

struct ServeOptions {
    std::string store = "vangbord-server.db";  // a data file or a PostgreSQL address
    std::string host = "127.0.0.1";
    int port = 8787;
    vb::site::WebsiteOptions website;
    std::vector<std::string> command;  // user/token command and its own arguments
};

// stoul would take "-1" and wrap it to a huge value, hence the '-' check; "5x" fails because used
// stops short of the end; an out-of-range number throws and leaves used at 0. With min 1,
// "--timeout 0" is refused.
unsigned parseCount(const std::string& option, const std::string& text, unsigned min, unsigned max) {
    unsigned long value = 0;
    std::size_t used = 0;
    try {
        value = std::stoul(text, &used);
    } catch (const std::exception&) {
    }
    if (used == 0 || used != text.size() || text[0] == '-' || value < min || value > max)
        throw std::invalid_argument(option + " wants a whole number from " + std::to_string(min) + " to " +
                                    std::to_string(max));
    return static_cast<unsigned>(value);
}

// Split at the last colon, so "[::1]:8080" gives host "::1" once the brackets are stripped, and
// port 8080; ":8080" is refused for its empty host.
void parseListen(const std::string& text, ServeOptions& options) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw std::invalid_argument("--listen wants HOST:PORT");
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int port = -1;
    try {
        std::size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        // Trailing text such as "80x" makes the port invalid; an empty port throws in stoi and
        // stays -1.
        if (used != text.size() - colon - 1) port = -1;
    } catch (const std::exception&) {
    }
    if (port < 0 || port > 65535) throw std::invalid_argument("--listen wants a port from 0 to 65535");
    options.host = host;
    options.port = port;
}

// The first "user", "token" or "copy-to" ends option parsing and takes every later argument as the
// command; any other argument needs a value, so an option given last is reported as unknown.
ServeOptions parseArguments(int argc, char** argv) {
    ServeOptions options;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "user" || a == "token" || a == "copy-to") {
            options.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (i + 1 >= args.size()) throw std::invalid_argument("unknown argument " + a);
        const std::string& value = args[++i];
        if (a == "--data")
            options.store = value;
        else if (a == "--database" &&
                 (value.starts_with("postgresql://") || value.starts_with("postgres://")))
            options.store = value;
        else if (a == "--database")
            throw std::invalid_argument("--database wants a postgresql:// address");
        else if (a == "--listen")
            parseListen(value, options);
        else if (a == "--updates" || a == "--static")
            options.website.staticDir = value;
        else if (a == "--public-url")
            options.website.publicUrl = value;
        else if (a == "--tls-cert")
            options.website.tlsCert = value;
        else if (a == "--tls-key")
            options.website.tlsKey = value;
        else if (a == "--max-connections")
            options.website.limits.maxConnections = parseCount(a, value, 1, 100000);
        else if (a == "--max-connections-per-address")
            options.website.limits.maxConnectionsPerAddress = parseCount(a, value, 0, 100000);
        else if (a == "--timeout")
            options.website.limits.timeout = std::chrono::seconds(parseCount(a, value, 1, 3600));
        else
            throw std::invalid_argument("unknown argument " + a);
    }
    // Options not given keep the defaults set in ServeOptions and WebsiteOptions.
    return options;
}

// Moves a club's site into PostgreSQL: every row, ids and hashes as they are.
int copyTo(const std::string& dataFile, const std::vector<std::string>& command) {
    // The command is exactly "copy-to" and one PostgreSQL address.
    if (command.size() != 2 || !vb::site::isDatabaseAddress(command[1]))
        throw std::invalid_argument("copy-to wants a postgresql:// address");
    if (vb::site::isDatabaseAddress(dataFile))
        throw std::invalid_argument("copy-to copies from a --data file");
    vb::site::SqliteStore from(dataFile);
    vb::site::PostgresStore to(command[1]);
    // Every row is read from the data file before anything is written to PostgreSQL.
    const auto tables = from.allRows();
    to.takeRows(tables);
    for (const auto& table : tables) std::cout << table.table << ": " << table.rows.size() << " rows\n";
    return 0;
}

// Signals are blocked before any thread starts, so every thread inherits the mask and only sigwait
// receives them; with SIGPIPE ignored, writing to a closed socket returns an error instead of
// ending the process.
int serve(vb::site::SiteStore& store, const ServeOptions& options) {
    // SIGINT and SIGTERM end the server cleanly; a thread of its own waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    vb::site::Website website(store, options.website);
    const int port = website.bind(options.host, options.port);
    // Flushed at once, so a process reading stdout through a pipe gets the port without waiting
    // for more output.
    std::printf("listening on %s:%d\n", options.host.c_str(), port);
    std::fflush(stdout);

    std::thread waiter([&] {
        int signalNumber = 0;
        sigwait(&stopSignals, &signalNumber);
        website.stop();
    });
    website.run();
    kill(getpid(), SIGTERM);  // wakes the waiter when the server ended on its own
    waiter.join();
    return 0;
}

}  // namespace

// Bad arguments exit with 2; a failure after parsing exits with 1. copy-to runs before
// openSiteStore because it opens both stores itself.
int main(int argc, char** argv) {
    ServeOptions options;
    try {
        options = parseArguments(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "vangbord-server: " << e.what() << "\n" << kUsage;
        return 2;
    }
    try {
        vb::site::initSecrets();
        if (!options.command.empty() && options.command[0] == "copy-to")
            return copyTo(options.store, options.command);
        auto store = vb::site::openSiteStore(options.store);
        if (!options.command.empty())
            return vb::site::runAdminCommand(*store, options.command, std::cin, std::cout, std::cerr);
        return serve(*store, options);
    } catch (const std::invalid_argument& e) {
        std::cerr << "vangbord-server: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "vangbord-server: " << e.what() << "\n";
        return 1;
    }
}
