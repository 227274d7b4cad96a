#pragma once
// One UTF-8 code point at a time: what case folding (here, in the platform
// layer) and the code-page conversions (in support) both build on.
#include <cstddef>
#include <string>
#include <string_view>

// Decodes the code point at `text[i]` and advances `i` past it. A malformed
// sequence gives U+FFFD, advances by one byte (so decoding always makes
// progress) and returns false.
bool DecodeUtf8CodePoint(std::string_view text, std::size_t& i, char32_t& cp);
// Appends the UTF-8 form of `cp` to `out`.
void AppendUtf8CodePoint(std::string& out, char32_t cp);
