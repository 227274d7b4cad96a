/*
 * Decodes and encodes single UTF-8 code points. DecodeUtf8 reads the lead byte to choose a
 * sequence length and the smallest value that length may encode. It then folds in the continuation
 * bits. Truncated, overlong, surrogate and out-of-range sequences all become U+FFFD and consume
 * one byte. DecodeUtf8CodePoint wraps it to tell a genuine U+FFFD from a replacement, and
 * AppendUtf8CodePoint writes the shortest encoding back.
 */
#include "support/platform/utf8_codec.h"

namespace {

// Decodes one code point at `i`, advancing it; malformed sequences give
// U+FFFD and consume one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  // The lead byte's payload bits seed cp; for example 0xC3 0xA9 gives length 2 and cp 0x03, then
  // (0x03 << 6) | 0x29 = 0xE9.
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text is malformed; only its lead byte is consumed, so the
  // following bytes are decoded on their own.
  if (i + length > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // `minimum` rejects overlong forms: 0xC0 0x80 decodes to 0, below 0x80, so it gives U+FFFD
  // rather than a hidden NUL.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return cp;
}

}  // namespace

bool DecodeUtf8CodePoint(std::string_view text, std::size_t& i, char32_t& cp) {
  const std::size_t start = i;
  cp = DecodeUtf8(text, i);
  // A malformed sequence consumes one byte; a real U+FFFD takes three.
  return cp != 0xFFFD || i - start == 3;
}

// The range picks the byte count; for example 0xE9 is below 0x800, so it becomes 0xC0 | 0x03 =
// 0xC3 followed by 0x80 | 0x29 = 0xA9.
void AppendUtf8CodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}
