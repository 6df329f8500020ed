/*
 * Parses minisign public-key and signature files and checks signatures with libsodium. Both kinds
 * of file are split into lines and the key or signature line is Base64-decoded. The resulting
 * fixed-size blob is sliced at known offsets: two algorithm bytes, an eight-byte key id, then the
 * key or signature. verifyMinisign checks the file's signature first, and only then the global
 * signature over the signature bytes plus the trusted comment, which it returns. Every malformed
 * input ends in MinisignError, never in a partial result.
 */
#include "sync/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vb {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// sodium_init returns 1 when libsodium is already initialised, so only a negative result counts as
// failure, and calling this before each use is harmless.
void initSodium() {
    if (sodium_init() < 0) throw MinisignError("libsodium could not be initialised");
}

// Splits on '\n' and strips one trailing '\r' per line. A final newline adds no empty line, so
// "a\r\nb\n" gives {"a", "b"}, while a blank line in the middle is kept as an empty entry.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        result.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return result;
}

}  // namespace

std::string decodeBase64(std::string_view text) {
    initSodium();
    // Every four Base64 characters decode to at most three bytes, so size/4*3 plus three spare
    // bytes bounds the output; a 56-character key line gets 45 bytes, of which 42 are used.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    const char* end = nullptr;
    // end must reach the end of the input: decoding stops at the first character it cannot use,
    // and without this check trailing garbage would pass.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), " \r\n\t", &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        throw MinisignError("not Base64 text");
    bytes.resize(length);
    return bytes;
}

MinisignKey parseMinisignKey(std::string_view fileText) {
    const std::vector<std::string_view> parts = lines(fileText);
    if (parts.size() < 2 || !parts[0].starts_with(kUntrusted))
        throw MinisignError("not a minisign public key");
    const std::string raw = decodeBase64(parts[1]);
    // 42 bytes: the two-byte algorithm tag, the eight-byte key id and the 32-byte Ed25519 public
    // key.
    if (raw.size() != 42 || raw.compare(0, 2, "Ed") != 0)
        throw MinisignError("not a minisign Ed25519 public key");
    MinisignKey key;
    std::copy(raw.begin() + 2, raw.begin() + 10, key.keyId.begin());
    std::copy(raw.begin() + 10, raw.end(), key.publicKey.begin());
    return key;
}

std::string verifyMinisign(const MinisignKey& key, std::string_view signatureFile, std::string_view data) {
    initSodium();
    const std::vector<std::string_view> parts = lines(signatureFile);
    if (parts.size() < 4 || !parts[0].starts_with(kUntrusted) || !parts[2].starts_with(kTrusted))
        throw MinisignError("not a minisign signature");
    const std::string raw = decodeBase64(parts[1]);
    const std::string global = decodeBase64(parts[3]);
    // 74 bytes: tag, eight-byte key id and the 64-byte signature. The global signature is a bare
    // 64-byte Ed25519 signature.
    if (raw.size() != 74 || global.size() != crypto_sign_BYTES)
        throw MinisignError("not a minisign signature");
    const bool prehashed = raw.compare(0, 2, "ED") == 0;
    if (!prehashed && raw.compare(0, 2, "Ed") != 0) throw MinisignError("unknown signature algorithm");
    if (std::memcmp(key.keyId.data(), raw.data() + 2, key.keyId.size()) != 0)
        throw MinisignError("the file was signed with another key");

    const auto* signature = reinterpret_cast<const unsigned char*>(raw.data() + 10);
    // Prehashed signatures cover a 64-byte BLAKE2b hash of the data instead of the data;
    // crypto_generichash_BYTES_MAX is that 64-byte size.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    const auto* message = reinterpret_cast<const unsigned char*>(data.data());
    size_t messageLength = data.size();
    if (prehashed) {
        crypto_generichash(hash.data(), hash.size(), message, messageLength, nullptr, 0);
        message = hash.data();
        messageLength = hash.size();
    }
    if (crypto_sign_verify_detached(signature, message, messageLength, key.publicKey.data()) != 0)
        throw MinisignError("the signature does not match the file");

    // The trusted comment is signed together with the file's signature.
    const std::string_view comment = parts[2].substr(kTrusted.size());
    // The signature bytes (offset 10, 64 bytes) followed by the comment text exactly as it stands
    // on its line.
    std::string signedComment(raw.data() + 10, crypto_sign_BYTES);
    signedComment.append(comment);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.data()),
                                    reinterpret_cast<const unsigned char*>(signedComment.data()),
                                    signedComment.size(), key.publicKey.data()) != 0)
        throw MinisignError("the trusted comment does not match its signature");
    return std::string(comment);
}

}  // namespace vb
