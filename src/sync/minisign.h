#pragma once
// Checks signatures in the format of the `minisign` tool with libsodium (Ed25519): the
// default prehashed form ("ED", the signature covers the file's BLAKE2b-512 hash) and the
// legacy form ("Ed", the signature covers the file itself). As minisign does, the key ids must
// match and the trusted comment must carry a valid signature of its own.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vb {

struct MinisignError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct MinisignKey {
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 32> publicKey{};
};

// Decodes standard Base64, ignoring line breaks and blanks; throws MinisignError when it is not.
std::string decodeBase64(std::string_view text);

// The public key from the text of a minisign public-key file (a comment line, then the key
// line). Throws MinisignError.
MinisignKey parseMinisignKey(std::string_view fileText);

// Verifies `data` against the text of a minisign signature file and returns its trusted
// comment (without the "trusted comment: " prefix). Throws MinisignError when anything is off.
std::string verifyMinisign(const MinisignKey& key, std::string_view signatureFile, std::string_view data);

}  // namespace vb
