#pragma once
// The platform's format routine: "%" [index ":"] ["-"] [width] ["." precision] letter, with the
// letters s and d and "%%". It fails with FormatError where the platform's routine fails: an
// unknown letter, a missing argument, or an argument of the wrong type; and, unlike the
// platform's routine, at an index, width or precision above 1024. User text is never
// handed to printf.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

using FormatArg = std::variant<std::string, int32_t>;

std::string Format(std::string_view pattern, const std::vector<FormatArg>& args);

}  // namespace platform
