#pragma once
// Passwords and bearer tokens. Passwords are kept as argon2id hashes; session and upload
// tokens are 256 random bits handed out once and kept only as a hash, so a copy of the data
// file gives no way in.

#include <string>
#include <string_view>

namespace vb::site {

// Initialises libsodium; call once before anything else here. Throws when it cannot.
void initSecrets();

// argon2id hash in libsodium's self-describing text form.
std::string hashPassword(std::string_view password);
bool verifyPassword(const std::string& hash, std::string_view password);
// Spends the same effort as a failed verification, so an unknown user name answers as slowly
// as a wrong password.
void verifyDummyPassword(std::string_view password);

// A readable random password for a new account (16 characters, about 90 bits).
std::string generatePassword();
// 32 random bytes as URL-safe Base64 without padding (43 characters).
std::string generateToken();
// The lookup key under which a token is stored: BLAKE2b-256 of its text, in hex.
std::string tokenHash(std::string_view token);

}  // namespace vb::site
