// Reads a file's version resource, as Explorer's property page shows it.
#include <windows.h>

#include <vector>

#include "support/platform/version_record.h"
#include "support/platform/win32_text.h"

namespace {

// Looks up one string in the StringFileInfo table named by `language`, which is eight hex digits
// of language then code page. The result is empty when the entry is missing. The length reported
// may count the terminating NUL, so trailing NULs are stripped before narrowing.
std::string StringEntry(const std::vector<uint8_t>& block, const wchar_t* language, const wchar_t* name) {
  const std::wstring query = std::wstring(L"\\StringFileInfo\\") + language + L"\\" + name;
  wchar_t* text = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) || text == nullptr) {
    return std::string();
  }
  std::wstring value(text, length);
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return platform::Narrow(value);
}

}  // namespace

bool ReadVersionRecord(const std::string& path, VersionRecord& record) {
  const std::wstring widePath = platform::WidePath(path);
  DWORD ignored = 0;
  // A size of 0 covers both an unreadable file and one without a version resource.
  const DWORD size = ::GetFileVersionInfoSizeW(widePath.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<uint8_t> block(size);
  if (!::GetFileVersionInfoW(widePath.c_str(), 0, size, block.data())) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root query "\\" yields the fixed-size block. Its length and its 0xFEEF04BD signature are
  // checked before any field is trusted as version numbers.
  if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD) {
    return false;
  }
  // HIWORD and LOWORD split each word into two parts; for example 0x00020005 gives 2 and 5.
  record.file[0] = HIWORD(fixed->dwFileVersionMS);
  record.file[1] = LOWORD(fixed->dwFileVersionMS);
  record.file[2] = HIWORD(fixed->dwFileVersionLS);
  record.file[3] = LOWORD(fixed->dwFileVersionLS);
  record.product[0] = HIWORD(fixed->dwProductVersionMS);
  record.product[1] = LOWORD(fixed->dwProductVersionMS);
  record.product[2] = HIWORD(fixed->dwProductVersionLS);
  record.product[3] = LOWORD(fixed->dwProductVersionLS);
  // The first language the file lists names its string table.
  struct Translation {
    WORD language;
    WORD codePage;
  }* translations = nullptr;
  // This table name is used when the file lists no translation.
  wchar_t language[16] = L"040904b0";
  if (::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                       &length) &&
      translations != nullptr && length >= sizeof(Translation)) {
    // Language and code page are written as four lowercase hex digits each; for example 0x0407 and
    // 0x04E4 give "040704e4".
    wsprintfW(language, L"%04x%04x", translations[0].language, translations[0].codePage);
  }
  // A missing string leaves the field empty but does not fail the read, since the fixed version
  // was already found.
  record.fileDescription = StringEntry(block, language, L"FileDescription");
  record.companyName = StringEntry(block, language, L"CompanyName");
  return true;
}
