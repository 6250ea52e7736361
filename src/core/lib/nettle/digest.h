// Thin wrappers over nettle's MD5 and Base64, in the core's own types.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace miravon {

std::array<std::uint8_t, 16> Md5Digest(std::string_view bytes) noexcept;

// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);

}  // namespace miravon
