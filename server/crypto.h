// The service's secrets: salted password hashes (PBKDF2-HMAC-SHA256), random tokens, keyed
// digests for download addresses and session hashes, and the install-report hash.
#pragma once

#include <string>
#include <string_view>

namespace miravon::service {

// Random bytes from the kernel, as lower-case hexadecimal (2 characters a byte).
std::string RandomHex(std::size_t bytes);

// PBKDF2-HMAC-SHA256 of the password with the salt (hexadecimal text), 32 bytes as hex.
std::string HashPassword(std::string_view password, std::string_view salt_hex, int iterations);

// Compares two texts in time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b) noexcept;

// HMAC-SHA256 of the message under the key, as hex.
std::string KeyedDigest(std::string_view key, std::string_view message);

// The hash an install report carries: MD5 of id + salt, the digest bytes before its first zero
// byte, in standard Base64 (the value before URL encoding).
std::string InstallReportHash(std::string_view install_id, std::string_view salt);

}  // namespace miravon::service
