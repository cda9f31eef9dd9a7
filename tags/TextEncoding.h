#pragma once

#include <string>
#include <string_view>

namespace tavora::tags {

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF).
bool IsUtf8(std::string_view text);

// Text that old taggers wrote in Latin-1 (ISO 8859-1), as UTF-8.
std::string Latin1ToUtf8(std::string_view text);

} // namespace tavora::tags
