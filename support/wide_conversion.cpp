/*
 * Converts between UTF-8, UTF-16 and four single-byte code pages. UTF-8 and the system code page
 * go through whole-string transcoding built on the shared code-point decoder. Single-byte pages
 * pass ASCII through and map bytes 0x80 to 0xFF through a 128-entry table. A zero entry stands for
 * the byte's own value in both directions.
 */
#include "support/wide_conversion.h"

#include <cstring>

#include "support/code_page_tables.h"
#include "support/platform/utf8_codec.h"

namespace {

// The table is indexed by byte minus 0x80; nullptr marks a page with no table, which is
// unsupported unless it is UTF-8.
const char16_t* HighHalfTable(unsigned codePage) {
  switch (codePage) {
    case CP_WINDOWS_1252: return codepage_tables::kCodePage1252;
    case CP_WINDOWS_1253: return codepage_tables::kCodePage1253;
    case CP_ISO_8859_7: return codepage_tables::kCodePage28597;
    case CP_ISO_8859_1: return codepage_tables::kCodePage28591;
    default: return nullptr;
  }
}

// CP_ACP counts as UTF-8, matching the header's statement about the system code page.
bool IsUtf8CodePage(unsigned codePage) { return codePage == CP_UTF8 || codePage == CP_ACP; }

void AppendUtf16(WideString& out, char32_t cp) {
  // Splits into a surrogate pair; for example U+1F600 minus 0x10000 is 0xF600, giving 0xD800 +
  // 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Decodes one code point at `i`, advancing it; malformed sequences give
// U+FFFD and consume one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  // The success flag is dropped, so a malformed byte and a genuine U+FFFD both come back as
  // 0xFFFD.
  char32_t cp = 0;
  DecodeUtf8CodePoint(s, i, cp);
  return cp;
}

// Decodes one code point from UTF-16 at `i`; a lone surrogate gives U+FFFD.
char32_t DecodeUtf16(const WideString& s, std::size_t& i) {
  const char16_t c = s[i++];
  // Two units are taken only when a high surrogate is directly followed by a low one; otherwise
  // only the first unit is consumed.
  if (c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
    // For example 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i++] - 0xDC00);
  }
  if (c >= 0xD800 && c <= 0xDFFF) return 0xFFFD;
  return c;
}

}  // namespace

bool IsSupportedCodePage(unsigned codePage) { return IsUtf8CodePage(codePage) || HighHalfTable(codePage) != nullptr; }

WideString Utf8ToUtf16(std::string_view text) {
  WideString out;
  // One byte per unit is an upper bound here, because no UTF-8 sequence yields more UTF-16 units
  // than it has bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) AppendUtf16(out, DecodeUtf8(text, i));
  return out;
}

std::string Utf16ToUtf8(const WideString& text) {
  std::string out;
  // This reservation is only a lower estimate, since one unit can need up to three bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) AppendUtf8CodePoint(out, DecodeUtf16(text, i));
  return out;
}

bool MultiByteToWString(const char* text, WideString& out, unsigned codePage) {
  if (text == nullptr) return false;
  // Input ends at the first NUL, so bytes after an embedded NUL are never converted.
  const std::string_view bytes(text, std::strlen(text));
  if (IsUtf8CodePage(codePage)) {
    out = Utf8ToUtf16(bytes);
    return true;
  }
  const char16_t* table = HighHalfTable(codePage);
  if (table == nullptr) return false;
  WideString converted;
  converted.reserve(bytes.size());
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      converted.push_back(b);
    } else {
      // An unassigned byte maps to the code point of the same value, as the
      // system conversion does for the gaps of the Windows code pages.
      const char16_t mapped = table[b - 0x80];
      // For example byte 0x81 with a zero entry becomes U+0081.
      converted.push_back(mapped != 0 ? mapped : static_cast<char16_t>(b));
    }
  }
  out = std::move(converted);
  return true;
}

WideString Utf8ToWString(const char* text) {
  WideString out;
  MultiByteToWString(text, out, CP_UTF8);
  return out;
}

// Each non-ASCII code point is looked up by scanning all 128 entries, and the first byte whose
// mapping matches is taken. Zero entries match their own byte value, which mirrors the forward
// conversion.
bool WideToMultiByte(const WideString& text, std::string& out, unsigned codePage, char defaultChar,
                     bool* usedDefault) {
  bool replaced = false;
  if (IsUtf8CodePage(codePage)) {
    out = Utf16ToUtf8(text);
    // defaultChar is never used on the UTF-8 path; unpaired surrogates become U+FFFD instead.
    if (usedDefault) *usedDefault = false;
    return true;
  }
  const char16_t* table = HighHalfTable(codePage);
  if (table == nullptr) return false;
  std::string converted;
  converted.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = DecodeUtf16(text, i);
    if (cp < 0x80) {
      converted.push_back(static_cast<char>(cp));
      continue;
    }
    int found = -1;
    for (int k = 0; k < 128; ++k) {
      const char16_t mapped = table[k] != 0 ? table[k] : static_cast<char16_t>(0x80 + k);
      if (mapped == cp) {
        found = k;
        break;
      }
    }
    if (found >= 0) {
      converted.push_back(static_cast<char>(0x80 + found));
    } else {
      // A code point with no byte in the page is replaced; for example U+4E2D in code page 1252
      // becomes defaultChar.
      converted.push_back(defaultChar);
      replaced = true;
    }
  }
  out = std::move(converted);
  if (usedDefault) *usedDefault = replaced;
  return true;
}

// Goes straight to UTF-8, since that is the system ANSI code page here.
AnsiString WideToAnsiString(const cWIDE& wide) { return Utf16ToUtf8(wide.text()); }
