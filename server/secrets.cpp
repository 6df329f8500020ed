/*
 * Wraps libsodium for the site's secrets: password hashes in libsodium's pwhash text form at its
 * interactive limits, random passwords and bearer tokens, and the BLAKE2b digest under which a
 * token is looked up. initSecrets must succeed before any other function here runs, since each of
 * them calls into libsodium.
 */
#include "secrets.h"

#include <sodium.h>

#include <stdexcept>

namespace vb::site {

void initSecrets() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string hashPassword(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void verifyDummyPassword(std::string_view password) {
    // The dummy hash is made once, on the first call; every call after that spends one
    // verification on it and throws away the result.
    static const std::string dummy = hashPassword("no such user");
    verifyPassword(dummy, password);
}

std::string generatePassword() {
    // No 0/O, 1/l/I: it is read off a screen and typed in.
    static constexpr std::string_view alphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    // randombytes_uniform draws without modulo bias from the 56 symbols (24 lower, 24 upper, 8
    // digits); 16 draws give 16 × log2(56) ≈ 16 × 5.8 ≈ 93 bits.
    for (int i = 0; i < 16; ++i) out += alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))];
    return out;
}

std::string generateToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // The encoded length counts the terminating NUL, so the 43 characters of 32 bytes fit with it;
    // returning copies the text up to that NUL.
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

std::string tokenHash(std::string_view token) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    // 32 digest bytes become 64 hex digits plus the NUL that sodium_bin2hex writes.
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace vb::site
