/*
 * Applies the vangbord-server user and token commands to a SiteStore. runAdminCommand picks
 * userCommand or tokenCommand by the first word, and each of those picks a verb by the second.
 * Each verb pulls its options and flags out of its own copy of the arguments and then demands an
 * exact count of what remains, so stray or extra words produce the usage message. Every refusal is
 * a std::invalid_argument carrying the text to show, and every success returns 0. Status lines go
 * to err, while passwords, tokens and listings go to out, so out can be piped on its own.
 */
#include "admin_commands.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "model/text.h"
#include "secrets.h"
#include "site_store.h"

namespace vb::site {
namespace {

// Value of `--name VALUE`, taken out of args; empty when absent.
std::string takeOption(std::vector<std::string>& args, const std::string& name) {
    // Only the first occurrence counts. It is removed with its value so the later count check sees
    // positional words alone: {"user","add","bo","--role","viewer"} returns "viewer" and leaves
    // {"user","add","bo"}.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 >= args.size()) throw std::invalid_argument(name + " needs a value");
        std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        return value;
    }
    return {};
}

// Removes the first occurrence only; a repeated flag stays behind and fails the count check.
bool takeFlag(std::vector<std::string>& args, const std::string& name) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

// The count includes the command word and the verb, so "user add NAME" is 3.
void expectCount(const std::vector<std::string>& args, std::size_t count, const char* usage) {
    if (args.size() != count) throw std::invalid_argument(std::string("usage: vangbord-server ") + usage);
}

std::string checkedRole(const std::string& role) {
    if (!isRole(role)) throw std::invalid_argument("--role must be admin, scorer or viewer");
    return role;
}

// The name must pass isBlank, stay within kMaxUserNameLength as measured by size(), and be
// unchanged by trimText.
std::string checkedName(const std::string& name) {
    if (isBlank(name) || name.size() > kMaxUserNameLength || trimText(name).size() != name.size())
        throw std::invalid_argument("a user name is 1 to " + std::to_string(kMaxUserNameLength) +
                                    " characters without blanks at either end");
    // A name is told apart by what it shows: nothing in it may be invisible or non-printing.
    const auto length = static_cast<std::int32_t>(name.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT advances i past one code point and sets c negative on a malformed sequence.
        U8_NEXT(name.data(), i, length, c);
        if (c < 0) throw std::invalid_argument("a user name must be valid UTF-8");
        const auto type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_SURROGATE ||
            type == U_PRIVATE_USE_CHAR || type == U_UNASSIGNED || type == U_LINE_SEPARATOR ||
            type == U_PARAGRAPH_SEPARATOR || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
            char code[16];
            // Prints at least four hex digits, so a tab appears as U+0009.
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            throw std::invalid_argument(
                std::string("a user name has no invisible, control or format characters (") + code + ")");
        }
    }
    return name;
}

// The first line of stdin when asked for, else a generated one, which the caller shows once
// it is in effect.
std::string newPassword(bool fromStdin, std::istream& in, bool& generated) {
    // Set before anything else, because the caller shows the password only when it was generated.
    generated = !fromStdin;
    if (generated) return generatePassword();
    std::string password;
    std::getline(in, password);
    // Drops a trailing carriage return left by CRLF input; an empty line or end of input is
    // refused.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) throw std::invalid_argument("the password on stdin is empty");
    return password;
}

void showPassword(const std::string& name, const std::string& password, std::ostream& out,
                  std::ostream& err) {
    // Only the password itself goes to out, so a script can capture it alone.
    err << "Password for " << name << " (shown only now):\n";
    out << password << '\n';
}

int userCommand(SiteStore& store, std::vector<std::string> args, std::istream& in, std::ostream& out,
                std::ostream& err) {
    // A missing verb becomes empty and falls through to the final list of verbs.
    const std::string verb = args.size() > 1 ? args[1] : "";
    if (verb == "add") {
        // Options are taken out before the count check, since they would otherwise count as extra
        // words.
        const std::string role = checkedRole(takeOption(args, "--role"));
        const bool fromStdin = takeFlag(args, "--password-stdin");
        expectCount(args, 3, "user add NAME --role admin|scorer|viewer [--password-stdin]");
        const std::string name = checkedName(args[2]);
        bool generated;
        const std::string password = newPassword(fromStdin, in, generated);
        // The store's error text becomes the exception message, for example when the name is
        // already taken.
        if (auto added = store.addUser(name, role, hashPassword(password)); !added)
            throw std::invalid_argument(added.error());
        err << "Added " << name << " (" << role << ").\n";
        // The generated password is printed only after the store has accepted the user.
        if (generated) showPassword(name, password, out, err);
        return 0;
    }
    if (verb == "passwd") {
        const bool fromStdin = takeFlag(args, "--password-stdin");
        expectCount(args, 3, "user passwd NAME [--password-stdin]");
        // An unknown name fails before stdin is read or a password is generated; setPassword
        // returning false is refused as well.
        if (!store.findAccount(args[2])) throw std::invalid_argument("no user named " + args[2]);
        bool generated;
        const std::string password = newPassword(fromStdin, in, generated);
        if (!store.setPassword(args[2], hashPassword(password)))
            throw std::invalid_argument("no user named " + args[2]);
        err << "Password changed; " << args[2] << "'s sessions have ended.\n";
        if (generated) showPassword(args[2], password, out, err);
        return 0;
    }
    if (verb == "role") {
        const std::string role = checkedRole(takeOption(args, "--role"));
        expectCount(args, 3, "user role NAME --role admin|scorer|viewer");
        if (!store.setRole(args[2], role)) throw std::invalid_argument("no user named " + args[2]);
        return 0;
    }
    if (verb == "list") {
        expectCount(args, 2, "user list");
        for (const auto& a : store.accounts())
            out << a.user.name << '\t' << a.user.role << '\t' << a.createdAt << '\n';
        return 0;
    }
    if (verb == "remove") {
        expectCount(args, 3, "user remove NAME");
        if (!store.removeUser(args[2])) throw std::invalid_argument("no user named " + args[2]);
        err << "Removed " << args[2] << " and ended their sessions.\n";
        return 0;
    }
    throw std::invalid_argument("user commands: add, passwd, role, list, remove");
}

// The label is optional and empty when absent.
int tokenCommand(SiteStore& store, std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    const std::string verb = args.size() > 1 ? args[1] : "";
    if (verb == "create") {
        const std::string label = takeOption(args, "--label");
        expectCount(args, 2, "token create [--label TEXT]");
        const std::string token = generateToken();
        // Only tokenHash(token) is stored, so this printout is the only place the token appears.
        const auto id = store.addUploadToken(tokenHash(token), label);
        err << "Upload token " << id << " (shown only now):\n";
        out << token << '\n';
        return 0;
    }
    if (verb == "list") {
        expectCount(args, 2, "token list");
        for (const auto& t : store.uploadTokens())
            out << t.id << '\t' << t.createdAt << '\t' << t.label << '\n';
        return 0;
    }
    if (verb == "remove") {
        expectCount(args, 3, "token remove ID");
        std::int64_t id = 0;
        try {
            // A value that stoll cannot parse, or one out of range, is reported with a hint about
            // token list.
            id = std::stoll(args[2]);
        } catch (const std::exception&) {
            throw std::invalid_argument("token remove needs the number that token list shows");
        }
        if (!store.removeUploadToken(id)) throw std::invalid_argument("no upload token " + args[2]);
        return 0;
    }
    throw std::invalid_argument("token commands: create, list, remove");
}

}  // namespace

// The arguments are copied into the subcommand, so removing options there leaves the caller's
// vector untouched.
int runAdminCommand(SiteStore& store, const std::vector<std::string>& args, std::istream& in,
                    std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "user") return userCommand(store, args, in, out, err);
    if (!args.empty() && args[0] == "token") return tokenCommand(store, args, out, err);
    throw std::invalid_argument("unknown command");
}

}  // namespace vb::site
