// The remembered password's stored form: DES in ECB mode under the fixed key "Qxv" (padded with
// zero bytes), written as upper-case hexadecimal.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace miravon {

class CipherError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws CipherError("Error: the last char is NULL char.") when the text ends in a zero byte.
std::string EncryptPassword(std::string_view plain, std::string_view key = "Qxv");
// Throws CipherError("Error: not a Hex String") for a character that is not hexadecimal.
std::string DecryptPassword(std::string_view hex, std::string_view key = "Qxv");

}  // namespace miravon
