// The Win32 platform layer against the contracts of its headers, on a real
// (Wine) file system, registry and process table.
// Before <windows.h>: its macros would rename or clash with names in these.
#include "support/platform/files.h"
#include "support/system_helpers.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/platform/child_process.h"
#include "support/platform/clock.h"
#include "spoolclient/qtlapi.h"
#include "support/platform/directory_listing.h"
#include "support/platform/file_create.h"
#include "support/platform/file_io.h"
#include "support/platform/file_publish.h"
#include "support/platform/paths.h"
#include "support/platform/pinned_folder.h"
#include "support/platform/process.h"
#include "support/platform/range_lock.h"
#include "support/platform/registry.h"
#include "support/platform/shared_library.h"
#include "support/platform/system_info.h"
#include "support/platform/version_record.h"
#include "support/platform/win32_text.h"
#include "support/platform/win_error.h"
#include "tests/windows/windows_test_support.h"

#undef DeleteFile
#undef GetShortPathName

namespace windows_test {
namespace {

// Each case runs in a fresh folder, so the final listing shows only what one publish call left:
// the target, the untouched "taken" file and, for a copy, the source. Any leftover temporary would
// add a name and fail the comparison.
TEST(Win32Files, PublishingNeverReplacesAndLeavesNoTemporary) {
  struct Case {
    const char* name;
    // Both publishing calls share this signature, so one loop checks copy and move against the
    // same contract.
    bool (*publish)(const std::string& source, const std::string& target);
    bool sourceRemains;
  };
  const Case cases[] = {
      {"copy", platform::CopyFileNoReplace, true},
      {"move", platform::MoveFileNoReplace, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteFileText(folder / "source", "new data");
    WriteFileText(folder / "taken", "old data");

    // Publishing onto an existing name fails with the file-exists error and leaves the old
    // contents in place.
    EXPECT_FALSE(c.publish(folder / "source", folder / "taken"));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorFileExists);
    EXPECT_EQ(ReadFileText(folder / "taken"), "old data");

    ASSERT_TRUE(c.publish(folder / "source", folder / "fresh"));
    EXPECT_EQ(ReadFileText(folder / "fresh"), "new data");
    EXPECT_EQ(platform::FileExists(folder / "source"), c.sourceRemains);
    std::vector<std::string> expected = {"fresh", "taken"};
    // The expected list is in name order to match ListFolder's result, so "source" goes between
    // "fresh" and "taken", at index 1.
    if (c.sourceRemains) expected.insert(expected.begin() + 1, "source");
    EXPECT_EQ(ListFolder(folder.path()), expected);
  }
}

TEST(Win32Files, WholeFileWritesAndTheirRefusals) {
  TempFolder folder;
  WriteFileText(folder / "table", "old");
  // Replacing rewrites the whole contents of an existing file; nothing of the old three bytes
  // remains.
  ASSERT_TRUE(platform::ReplaceFileAtomically(folder / "table", "new table"));
  EXPECT_EQ(ReadFileText(folder / "table"), "new table");

  // Creating without replacement refuses an existing name with the file-exists error, just as
  // publishing does.
  EXPECT_FALSE(platform::CreateFileNoReplace(folder / "table", "other"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileExists);
  ASSERT_TRUE(platform::CreateFileNoReplace(folder / "made", "made"));
  EXPECT_EQ(ReadFileText(folder / "made"), "made");

  platform::FileHandle unique;
  std::string uniquePath;
  ASSERT_TRUE(platform::CreateUniqueFile(folder.path(), "cap", ".bin", unique, uniquePath));
  // The unique name is the prefix plus six generated characters plus the four-character ".bin"
  // suffix. With a 20-character folder path, folder plus "/cap" is 24 characters and the full path
  // is 34.
  EXPECT_EQ(uniquePath.size(), (folder / "cap").size() + 6 + 4);
  // Three entries now: "table", "made" and the unique file.
  EXPECT_EQ(ListFolder(folder.path()).size(), 3u);

  EXPECT_TRUE(platform::ForceDirectories(folder / "a/b/c"));
  EXPECT_TRUE(platform::DirectoryExists(folder / "a/b/c"));
  // Creating folders below a regular file returns false. An empty path is treated as a usage error
  // and throws.
  EXPECT_FALSE(platform::ForceDirectories(folder / "made/below"));
  EXPECT_THROW(platform::ForceDirectories(""), platform::InOutError);

  platform::FileHandle from, to;
  ASSERT_TRUE(platform::OpenForRead(folder / "table", from));
  ASSERT_TRUE(platform::OpenForAppend(folder / "made", to));
  // CopyFileData reads from the read handle's position and writes at the append handle's end, so
  // "new table" follows the existing "made".
  ASSERT_TRUE(platform::CopyFileData(from.get(), to.get()));
  to.Close();
  EXPECT_EQ(ReadFileText(folder / "made"), "madenew table");
  std::string shortPath;
  // The short (8.3) form names the same file, as reading through it shows. A missing file yields
  // false.
  ASSERT_TRUE(platform::GetShortPathName(folder / "made", shortPath));
  EXPECT_EQ(ReadFileText(shortPath), "madenew table");
  EXPECT_FALSE(platform::GetShortPathName(folder / "missing", shortPath));

  std::vector<platform::DirectoryEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(folder.path(), entries));
  // Four entries: the three files plus folder "a". The "." and ".." entries are not among them.
  EXPECT_EQ(entries.size(), 4u);
  EXPECT_FALSE(platform::ListDirectory(folder / "missing", entries));
  // A failed listing leaves the path-not-found error for the caller to read.
  EXPECT_EQ(platform::GetLastError(), platform::kErrorPathNotFound);
}

TEST(Win32FileIo, SharedFileOpensRefuseWhatIsNotAFileOnDisk) {
  TempFolder folder;
  ::CreateDirectoryW(platform::Widen(folder / "folder").c_str(), nullptr);
  // Each of these exists but is no regular file: a folder and two device names that resolve from
  // any folder.
  const std::string refused[] = {folder / "folder", "NUL", "CON"};
  for (const auto& path : refused) {
    SCOPED_TRACE(path);
    platform::FileHandle file;
    EXPECT_FALSE(platform::OpenRegularForAppend(path, file));
    EXPECT_FALSE(platform::OpenRegularForReadWrite(path, file));
  }
  // Two appenders at once (share modes allow it); both lines land whole.
  platform::FileHandle first, second;
  // Two append handles to one file are open at once. Each write goes to the current end, so writes
  // from both handles land in call order and none overwrites another.
  ASSERT_TRUE(platform::OpenRegularForAppend(folder / "log", first));
  ASSERT_TRUE(platform::OpenRegularForAppend(folder / "log", second));
  ASSERT_TRUE(platform::WriteAll(first.get(), "one\r\n", 5));
  ASSERT_TRUE(platform::WriteAll(second.get(), "two\r\n", 5));
  ASSERT_TRUE(platform::WriteAll(first.get(), "three\r\n", 7));
  EXPECT_EQ(ReadFileText(folder / "log"), "one\r\ntwo\r\nthree\r\n");

  platform::FileHandle counter;
  ASSERT_TRUE(platform::OpenRegularForReadWrite(folder / "log", counter));
  char bytes[3] = {};
  std::size_t got = 0;
  // The log holds 17 bytes: "one\r\n" (5), "two\r\n" (5) and "three\r\n" (7). Offset 5 is where
  // "two" begins.
  ASSERT_TRUE(platform::ReadAt(counter.get(), 5, bytes, sizeof bytes, got));
  EXPECT_EQ(std::string(bytes, got), "two");
  // From offset 15 only the last two bytes, "\r\n", remain. A read that runs past the end succeeds
  // short, with got set to 2, rather than failing.
  ASSERT_TRUE(platform::ReadAt(counter.get(), 15, bytes, sizeof bytes, got));
  EXPECT_EQ(got, 2u);
  // Unlike the appenders, the read-write handle writes at its position. After seeking to 0, "ONE"
  // overwrites "one" and the size stays 17.
  ASSERT_TRUE(platform::SeekTo(counter.get(), 0));
  ASSERT_TRUE(platform::WriteAll(counter.get(), "ONE", 3));
  uint64_t size = 0;
  ASSERT_TRUE(platform::GetFileSize(counter.get(), size));
  EXPECT_EQ(size, 17u);
  counter.Close();
  EXPECT_EQ(ReadFileText(folder / "log").substr(0, 5), "ONE\r\n");
}

TEST(Win32RangeLock, ExcludesAnotherHandleOfTheSameProcess) {
  TempFolder folder;
  platform::FileHandle mine, theirs;
  ASSERT_TRUE(platform::OpenForReadWrite(folder / "lock", mine));
  ASSERT_TRUE(platform::OpenForReadWrite(folder / "lock", theirs));
  // released is set just before the first lock is dropped. A second Lock that returns while
  // released is still false would have entered during the first holder's time.
  std::atomic<bool> released{false}, entered{false}, enteredBeforeRelease{false};
  // The lock is held in a unique_ptr so reset can destroy it at a chosen moment; the test relies
  // on destruction releasing the range.
  auto lock = std::make_unique<platform::RangeLock>();
  ASSERT_TRUE(lock->Lock(mine.get(), 0, 1));
  // On the other handle, this thread's Lock blocks while byte 0 is held. It then records whether
  // it got in and whether that happened before the release.
  std::thread other([&] {
    platform::RangeLock second;
    const bool ok = second.Lock(theirs.get(), 0, 1);
    enteredBeforeRelease = !released;
    entered = ok;
  });
  // The pause gives the thread time to reach its blocking Lock call before the release.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  released = true;
  lock.reset();
  other.join();
  EXPECT_TRUE(entered);
  EXPECT_FALSE(enteredBeforeRelease);
}

// Sets a file's last write back by two minutes, past the stale limit.
void AgeFile(HANDLE handle) {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // The two 32-bit halves are joined into one 64-bit count, so the subtraction can borrow across
  // them.
  ULARGE_INTEGER value{{now.dwLowDateTime, now.dwHighDateTime}};
  // FILETIME counts 100-nanosecond intervals, ten million per second, so 120 times that is two
  // minutes.
  value.QuadPart -= 120ull * 10000000ull;
  const FILETIME old{value.LowPart, value.HighPart};
  // Only the last-write time changes; the nullptr arguments leave creation and last-access times
  // as they were.
  ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &old));
}

TEST(Win32PendingFile, PublishesNeverReplacingDiscardsWhollyAndClearsOnlyDeadTemporaries) {
  TempFolder folder;
  WriteFileText(folder / "taken", "old data");
  {
    platform::PendingFile file;
    // Create makes an unnamed temporary in the folder; data is written through fd() before any
    // target name is chosen.
    ASSERT_TRUE(file.Create(folder.path()));
    ASSERT_TRUE(platform::WriteAll(file.fd(), "new data", 8));
    // Publishing with true onto a taken name fails with file-exists and keeps the old contents, as
    // the whole-file writers do.
    EXPECT_FALSE(file.Publish(folder / "taken", true));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorFileExists);
    EXPECT_EQ(ReadFileText(folder / "taken"), "old data");
    ASSERT_TRUE(file.Publish(folder / "fresh", true));  // the same file, under another name
    EXPECT_EQ(ReadFileText(folder / "fresh"), "new data");
    // The published file carries no hidden attribute.
    EXPECT_EQ(::GetFileAttributesW(platform::Widen(folder / "fresh").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  }
  {
    platform::PendingFile dropped;
    ASSERT_TRUE(dropped.Create(folder.path()));
    ASSERT_TRUE(platform::WriteAll(dropped.fd(), "x", 1));
    // Three names: "fresh", "taken" and the unpublished temporary.
    EXPECT_EQ(ListFolder(folder.path()).size(), 3u);
  }
  // Leaving the scope without publishing removes the temporary, so only the two published names
  // remain.
  EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"fresh", "taken"}));

  // A dead writer's old temporary goes; a live one, however old, stays.
  const std::string dead = folder / (std::string(platform::kPendingFilePrefix) + "dead");
  WriteFileText(dead, "left over");
  platform::FileHandle deadHandle;
  ASSERT_TRUE(platform::OpenForReadWrite(dead, deadHandle));
  AgeFile(platform::OsHandle(deadHandle.get()));
  // Closing the handle leaves nothing holding the dead file open. The live temporary stays held
  // through its PendingFile.
  deadHandle.Close();
  platform::PendingFile live;
  ASSERT_TRUE(live.Create(folder.path()));
  AgeFile(platform::OsHandle(live.fd()));
  // Both files are past the age limit, so age alone does not decide. The unheld file is removed
  // and the held one stays. The count of 3 is "fresh", "taken" and the live temporary.
  platform::RemoveStaleTemporaries(folder.path());
  EXPECT_FALSE(platform::PathEntryExists(dead));
  EXPECT_EQ(ListFolder(folder.path()).size(), 3u);
  // A temporary that survived cleanup can still be published afterwards.
  ASSERT_TRUE(live.Publish(folder / "late", false));
  EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"fresh", "late", "taken"}));
  EXPECT_TRUE(platform::SyncFolder(folder.path()));
  // Syncing a missing folder reports failure.
  EXPECT_FALSE(platform::SyncFolder(folder / "missing"));
}

// A pinned folder's entries are reached by its paths. (That Windows refuses
// to rename a folder held open without shared deletion cannot be shown here:
// Wine does not enforce share modes on folders.)
TEST(Win32PinnedFolder, ReachesItsEntriesAndRefusesWhatIsNoFolder) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "held");
  WriteFileText(folder / "file", "x");
  platform::PinnedFolder pinned;
  // Opening a missing path gives file-not-found. A path naming a regular file gives
  // path-not-found: the entry exists but is not a folder.
  EXPECT_FALSE(pinned.Open(folder / "missing"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
  EXPECT_FALSE(pinned.Open(folder / "file"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorPathNotFound);
  ASSERT_TRUE(pinned.Open(folder / "held"));
  // Entry builds a path inside the pinned folder. Two atomic replacements through it leave a
  // single "x.txt" with the latest contents and no temporary beside it.
  ASSERT_TRUE(platform::ReplaceFileAtomically(pinned.Entry("x.txt"), "first"));
  ASSERT_TRUE(platform::ReplaceFileAtomically(pinned.Entry("x.txt"), "second"));
  EXPECT_EQ(ReadFileText(folder / "held/x.txt"), "second");
  EXPECT_EQ(ListFolder(folder / "held"), std::vector<std::string>{"x.txt"});
  platform::PinnedFolder created;
  // OpenCreating makes every missing folder on the way, here both "new" and "sub".
  ASSERT_TRUE(created.OpenCreating(folder / "new/sub"));
  EXPECT_TRUE(platform::DirectoryExists(folder / "new/sub"));
}

TEST(Win32FileIo, ReadsOnlyRegularFilesAndFindsTheOpenFileAgain) {
  TempFolder folder;
  ::CreateDirectoryW(platform::Widen(folder / "folder").c_str(), nullptr);
  WriteFileText(folder / "job", "job data");
  struct Case {
    std::string path;
    uint32_t error;
  };
  // A folder and the NUL device both fail with access-denied, while a missing path fails with
  // file-not-found. Each open call below must report the same code for the same path.
  const Case refused[] = {{folder / "folder", platform::kErrorAccessDenied},
                          {"NUL", platform::kErrorAccessDenied},
                          {folder / "missing", platform::kErrorFileNotFound}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    platform::FileHandle file;
    EXPECT_FALSE(platform::OpenRegularForRead(c.path, file));
    EXPECT_EQ(platform::GetLastError(), c.error);
    EXPECT_FALSE(platform::OpenExistingRegular(c.path, true, file));
    EXPECT_EQ(platform::GetLastError(), c.error);
  }
  for (const char* refusedName : {"folder", "NUL"}) {
    // NUL is taken as the bare device name; joining it to the folder would make an ordinary file
    // path.
    const std::string path = std::string(refusedName) == "NUL" ? std::string("NUL") : folder / refusedName;
    platform::FileHandle file;
    // Creating at a folder's or a device's name is refused as well, with access-denied.
    EXPECT_FALSE(platform::CreateAlwaysRegularFile(path, file)) << path;
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
  }
  EXPECT_FALSE(platform::PathEntryExists(folder / "missing"));
  EXPECT_TRUE(platform::PathEntryExists(folder / "folder"));
  EXPECT_FALSE(platform::IsRegularFileEntry(folder / "folder"));
  EXPECT_TRUE(platform::IsRegularFileEntry(folder / "job"));

  platform::FileHandle job;
  ASSERT_TRUE(platform::OpenExistingRegular(folder / "job", true, job));
  std::string text;
  ASSERT_TRUE(platform::ReadAll(job.get(), text));
  EXPECT_EQ(text, "job data");
  // PathOfOpenFile maps the handle back to a path that reaches the same file, so reading through
  // that path gives the same text.
  EXPECT_EQ(ReadFileText(platform::PathOfOpenFile(job.get())), "job data");

  // An appending handle (the logs') takes back a write cut short.
  platform::FileHandle log;
  ASSERT_TRUE(platform::OpenRegularForAppend(folder / "job", log));
  ASSERT_TRUE(platform::WriteAll(log.get(), " and a partial li", 17));
  // Truncating to 8, the length of "job data", removes the 17 bytes just appended. The next append
  // lands at the new end, giving "job data!".
  ASSERT_TRUE(platform::TruncateTo(log.get(), 8));
  ASSERT_TRUE(platform::WriteAll(log.get(), "!", 1));
  log.Close();
  EXPECT_EQ(ReadFileText(folder / "job"), "job data!");
  platform::FileHandle emptied;
  // CreateAlwaysRegularFile empties an existing file, so only the three new bytes remain, not
  // "new" laid over the old text.
  ASSERT_TRUE(platform::CreateAlwaysRegularFile(folder / "job", emptied));
  ASSERT_TRUE(platform::WriteAll(emptied.get(), "new", 3));
  emptied.Close();
  EXPECT_EQ(ReadFileText(folder / "job"), "new");
}

TEST(Win32RangeLock, TryLockRefusesWhileAnotherHandleHoldsIt) {
  TempFolder folder;
  platform::FileHandle first, second;
  ASSERT_TRUE(platform::OpenForReadWrite(folder / "lock", first));
  ASSERT_TRUE(platform::OpenForReadWrite(folder / "lock", second));
  platform::RangeLock a, b;
  ASSERT_TRUE(a.TryLock(first.get(), 0, 1));
  // TryLock does not wait. With the byte held through the first handle, it fails at once with the
  // lock-violation error.
  EXPECT_FALSE(b.TryLock(second.get(), 0, 1));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorLockViolation);
  // A failed TryLock leaves the object unlocked, so it can simply be tried again; after Unlock the
  // retry succeeds.
  EXPECT_FALSE(b.locked());
  a.Unlock();
  EXPECT_TRUE(b.TryLock(second.get(), 0, 1));
}

TEST(Win32Registry, ValuesKeepTypeAndExactBytes) {
  // A random last component keeps runs apart, so a key left by an earlier run cannot change these
  // results.
  const std::string keyPath = "SOFTWARE\\Corvanta\\Tests\\" + std::to_string(platform::RandomUInt32());
  platform::RegistryKey key;
  // Registry calls return the Win32 code as a long, with 0 for success.
  EXPECT_EQ(platform::RegistryKey::Open(keyPath, key), static_cast<long>(platform::kErrorFileNotFound));
  // Create accepts a path with an explicit root name, and the bare-path Open and Delete below
  // reach the same key. Bare paths are therefore taken under HKEY_LOCAL_MACHINE.
  ASSERT_EQ(platform::RegistryKey::Create("HKEY_LOCAL_MACHINE\\" + keyPath, key), 0);

  const std::string noZero = "C:\\Program Files\\rdx64run.exe";  // stored without a terminating zero
  // The size passed is the text length alone, so the stored string has no terminating zero. The
  // queries below must return it without relying on one.
  ASSERT_EQ(key.SetValue("PortCommand", platform::kRegSz, noZero.data(), static_cast<uint32_t>(noZero.size())), 0);
  ASSERT_EQ(key.SetDword("KeepLogsFor", 10), 0);
  ASSERT_EQ(key.SetString("Όνομα", "Αθήνα"), 0);
  const uint8_t blob[] = {0, 1, 2, 255};
  ASSERT_EQ(key.SetValue("Blob", platform::kRegBinary, blob, sizeof blob), 0);

  uint32_t type = 0, size = 0;
  // Value names match regardless of case. A null buffer asks only for the type and size.
  ASSERT_EQ(key.QueryValue("portcommand", &type, nullptr, &size), 0);
  EXPECT_EQ(type, platform::kRegSz);
  EXPECT_EQ(size, noZero.size());
  std::string small(4, '\0');
  size = 4;
  // A 4-byte buffer is too small. The call returns more-data and writes back the size needed,
  // which is the full text length.
  EXPECT_EQ(key.QueryValue("PortCommand", &type, small.data(), &size), static_cast<long>(platform::kErrorMoreData));
  EXPECT_EQ(size, noZero.size());
  std::string text;
  ASSERT_EQ(key.QueryString("PortCommand", text), 0);
  EXPECT_EQ(text, noZero);
  uint32_t dword = 0;
  ASSERT_EQ(key.QueryDword("KeepLogsFor", dword), 0);
  EXPECT_EQ(dword, 10u);
  // Case-insensitive matching holds for Greek names too: the lowercase initial finds the value
  // stored with an uppercase one, and the UTF-8 text reads back unchanged.
  ASSERT_EQ(key.QueryString("όνομα", text), 0);
  EXPECT_EQ(text, "Αθήνα");
  uint8_t read[8] = {};
  size = sizeof read;
  // The binary bytes, 0 and 255 included, read back exactly, and size shrinks from 8 to the 4
  // bytes stored.
  ASSERT_EQ(key.QueryValue("Blob", &type, read, &size), 0);
  EXPECT_EQ(std::vector<uint8_t>(read, read + size), std::vector<uint8_t>(blob, blob + sizeof blob));
  std::vector<platform::RegistryValue> values;
  ASSERT_EQ(key.EnumValues(values), 0);
  // Four values: the string, the DWORD, the Greek string and the blob.
  EXPECT_EQ(values.size(), 4u);

  ASSERT_EQ(key.DeleteValue("Blob"), 0);
  EXPECT_EQ(key.QueryValue("Blob", &type, nullptr, &size), static_cast<long>(platform::kErrorFileNotFound));
  ASSERT_EQ(platform::RegistryKey::Delete(keyPath), 0);
  EXPECT_EQ(platform::RegistryKey::Open(keyPath, key), static_cast<long>(platform::kErrorFileNotFound));
}

// What a 32-bit process sees on 64-bit Windows: the monitor's keys (a 64-bit
// component's) in the 64-bit view from create to delete, subkeys included;
// every other key in the process's own view; the machine itself as 64-bit.
TEST(Win32Registry, EachKeyLivesInItsOwnViewFromCreateToDelete) {
  BOOL wow64 = FALSE;
  ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow64));
  // The machine is 64-bit if this process is 64-bit or if it runs under WOW64.
  const bool native64 = sizeof(void*) == 8 || wow64;
  EXPECT_EQ(platform::IsNative64Bit(), native64);

  // own is the registry view that matches this process's pointer size; other is the opposite view.
  const REGSAM own = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  const REGSAM other = own == KEY_WOW64_64KEY ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  // Opens a key directly through Win32 in a chosen view, closes it at once and returns only the
  // result code.
  const auto rawOpen = [](const std::string& path, REGSAM view) {
    HKEY raw = nullptr;
    const long result = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, platform::Widen(path).c_str(), 0, KEY_READ | view, &raw);
    if (raw != nullptr) ::RegCloseKey(raw);
    return result;
  };
  struct Case {
    std::string path;
    REGSAM view;
  };
  // The first key must live in the 64-bit view whatever this process's width. The random test key
  // lives in the process's own view.
  for (const Case& c : {Case{"SOFTWARE\\Corvanta\\Vanteo Spooler", KEY_WOW64_64KEY},
                        Case{"SOFTWARE\\Corvanta\\Tests\\" + std::to_string(platform::RandomUInt32()), own}}) {
    SCOPED_TRACE(c.path);
    // The result is ignored, since the key may well not exist.
    platform::RegistryKey::Delete(c.path);  // what other tests of the prefix left
    platform::RegistryKey key, port;
    ASSERT_EQ(platform::RegistryKey::Create(c.path, key), 0);
    // Creating the deep subkey also creates the "Ports" level, as the subkey listing below shows.
    ASSERT_EQ(platform::RegistryKey::Create(c.path + "\\Ports\\RPT1:", port), 0);
    ASSERT_EQ(key.SetString("FirstTempDir", "c:\\monitor"), 0);
    EXPECT_EQ(rawOpen(c.path + "\\Ports\\RPT1:", c.view), ERROR_SUCCESS);
    if (native64) {
      // On a 64-bit machine the key must be absent from the opposite view. The ternary picks that
      // view: for a 32-bit process and the 64-bit key, c.view differs from own, so own, the 32-bit
      // view, is tried.
      EXPECT_EQ(rawOpen(c.path, c.view == own ? other : own), ERROR_FILE_NOT_FOUND);
    }
    std::vector<std::string> subkeys;
    ASSERT_EQ(key.EnumSubkeys(subkeys), 0);
    EXPECT_EQ(subkeys, std::vector<std::string>{"Ports"});
    std::string text;
    ASSERT_EQ(key.QueryString("FirstTempDir", text), 0);
    EXPECT_EQ(text, "c:\\monitor");

    // Delete removes the key together with its subkeys, in the key's own view, so the raw open
    // there fails. A second Delete returns file-not-found.
    ASSERT_EQ(platform::RegistryKey::Delete(c.path), 0);
    EXPECT_EQ(rawOpen(c.path, c.view), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(platform::RegistryKey::Open(c.path, key), static_cast<long>(platform::kErrorFileNotFound));
    EXPECT_EQ(platform::RegistryKey::Delete(c.path), static_cast<long>(platform::kErrorFileNotFound));
  }
}

TEST(Win32Clock, SeamsAndTheRealClock) {
  {
    // The variable replaces the tick count while the ScopedEnv lives. 3000000000 is above the
    // signed 32-bit maximum yet comes back whole as unsigned.
    ScopedEnv ticks("CORVANTA_TEST_TICK_COUNT", "3000000000");
    EXPECT_EQ(platform::GetTickCount(), 3000000000u);
  }
  {
    ScopedEnv time("CORVANTA_TEST_LOCAL_TIME", "2025-03-14 10:20:30.456");
    // The day of the week is not in the text; it is derived from the date.
    const platform::SystemTime now = platform::GetLocalTime();
    EXPECT_EQ(now.year, 2025);
    EXPECT_EQ(now.dayOfWeek, 5);  // a Friday
    EXPECT_EQ(now.milliseconds, 456);
  }
  const uint32_t before = platform::GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Unsigned subtraction gives the right span even if the tick count wrapped between the two
  // reads. The 40 leaves slack below the 50 ms slept.
  EXPECT_GE(platform::GetTickCount() - before, 40u);
  EXPECT_GE(platform::GetLocalTime().year, 2024);
  {
    // The monotonic clock is no seam: a fixed tick count leaves it running.
    ScopedEnv ticks("CORVANTA_TEST_TICK_COUNT", "5");
    const uint64_t start = platform::MonotonicMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(platform::MonotonicMilliseconds() - start, 40u);
  }
}

TEST(Win32Paths, FixedLocationsAndTheirRelocation) {
  {
    // nullopt removes the variable for this scope, so the default locations apply.
    ScopedEnv root("CORVANTA_ROOT", std::nullopt);
    EXPECT_EQ(platform::ConfigFolder(), "c:/Corvanta");
    EXPECT_EQ(platform::RoutingTablePath(), "c:/Corvanta/kvp64exe.dat");
    // With no override, the root is the drive name alone, with no trailing slash, so appending
    // "/qtlapi" gives a path directly on the drive.
    EXPECT_EQ(platform::CorvantaRoot() + "/qtlapi", "c:/qtlapi");
    std::string common;
    // The query returns 0 here, without the override, and 1 below, where the override supplies the
    // folder. Either way the result uses forward slashes.
    EXPECT_EQ(platform::QueryCommonAppDataFolder(common), 0);
    EXPECT_FALSE(common.empty());
    EXPECT_EQ(common.find('\\'), std::string::npos);
  }
  TempFolder folder;
  // The root is given with a trailing slash, yet the result has a single slash before "etc", so
  // that slash is dropped when paths are built.
  ScopedEnv root("CORVANTA_ROOT", folder.path() + "/");
  EXPECT_EQ(platform::QuilletSettingsPath(), folder.path() + "/etc/corvanta/Quillet.xml");
  std::string common;
  EXPECT_EQ(platform::QueryCommonAppDataFolder(common), 1);
  EXPECT_EQ(common, folder.path() + "/var/lib");

  // Relative names are joined to the current folder as they are, ".." kept.
  WriteFileText(folder / "job", "here");
  wchar_t before[MAX_PATH] = {};
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, before), 0u);
  // The current folder changes only around the two calls and is restored before any check, so
  // later code sees the original folder.
  ASSERT_TRUE(::SetCurrentDirectoryW(platform::Widen(folder.path()).c_str()));
  const std::string here = platform::AbsolutePath("job");
  const std::string up = platform::AbsolutePath("a/../job");
  ::SetCurrentDirectoryW(before);
  EXPECT_EQ(ReadFileText(here), "here");
  // "here" ends in "job". Dropping those 3 characters leaves the folder and its slash, and
  // "a/../job" is appended as given, not collapsed.
  EXPECT_EQ(up, here.substr(0, here.size() - 3) + "a/../job");
  // An absolute path comes back unchanged, ".." included, and an empty name gives an empty result.
  EXPECT_EQ(platform::AbsolutePath("c:/x/../y"), "c:/x/../y");
  EXPECT_EQ(platform::AbsolutePath(""), "");
}

TEST(Win32Programs, LibrariesVersionsAndChildren) {
  platform::SharedLibrary library;
  // A library that cannot be found fails with the module-not-found error.
  EXPECT_FALSE(library.Load("no-such-library.dll"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorModNotFound);
  // LoadBesideProgram loads from the running program's own folder.
  ASSERT_TRUE(library.LoadBesideProgram("qtlapi.dll"));
  EXPECT_NE(library.Symbol("_maicomm3"), nullptr);
  // An unknown symbol gives null and sets the procedure-not-found error.
  EXPECT_EQ(library.Symbol("_maicomm6"), nullptr);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorProcNotFound);

  AnsiString text;
  GetFileVersionText((ProgramFolder() + "/qtlapi.dll").c_str(), text);
  EXPECT_EQ(text, "2.5.3.0");
  GetFileVersionText((ProgramFolder() + "/rdx64run.exe").c_str(), text);
  EXPECT_EQ(text, "1.0.9.0");
  // A null path gives the text "Undefined" instead of failing.
  GetFileVersionText(nullptr, text);
  EXPECT_EQ(text, "Undefined");
  VersionRecord record;
  ASSERT_TRUE(ReadVersionRecord(ProgramFolder() + "/qtlapi.dll", record));
  EXPECT_EQ(record.fileDescription, "qtltcp DLL");

  uint32_t exitCode = 0;
  // The true argument waits for the child, so the exit code is filled in on return.
  ASSERT_TRUE(platform::StartProcess({"cmd.exe", "/c", "exit 7"}, true, &exitCode));
  EXPECT_EQ(exitCode, 7u);
  EXPECT_FALSE(platform::StartProcess({"no-such-program.exe"}, true, &exitCode));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);

  TempFolder folder;
  platform::ChildProcess child;
  platform::ChildProcessOptions options;
  options.standardOutput = folder / "out.txt";
  options.environment = {{"CORVANTA_GREETING", "hello there"}};
  // The child gets the extra variable and its output goes to the file. cmd expands the variable
  // and echo ends the line, so only the first 11 characters, the greeting's length, are compared.
  ASSERT_TRUE(child.Start({"cmd.exe", "/c", "echo %CORVANTA_GREETING%"}, options));
  ASSERT_TRUE(child.Wait(30000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(ReadFileText(folder / "out.txt").substr(0, 11), "hello there");

  std::string kept;
  // The last argument, 8, caps the standard error kept: of "to the operator" only "to the o"
  // remains, and the exit code still comes back.
  ASSERT_TRUE(platform::RunProcessKeepingErrors({"cmd.exe", "/c", "echo to the operator 1>&2 & exit 3"}, kept,
                                                &exitCode, 8));
  EXPECT_EQ(exitCode, 3u);
  EXPECT_EQ(kept, "to the o");
  // A missing program fails with file-not-found, as it does for StartProcess.
  EXPECT_FALSE(platform::RunProcessKeepingErrors({"no-such-program.exe"}, kept));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);

  platform::OsVersionInfo version;
  ASSERT_TRUE(platform::GetOsVersion(version));
  // 2 is the Win32 platform ID of the NT family (VER_PLATFORM_WIN32_NT).
  EXPECT_EQ(version.platformId, 2u);
}

// A listener on loopback whose accept queue is full: nobody accepts, and a
// further connection attempt is left unanswered.
class FullAcceptQueue {
 public:
  FullAcceptQueue() {
    WSADATA data{};
    // Every Winsock call below needs a successful WSAStartup; started_ records whether the
    // destructor owes a WSACleanup.
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    // The port is left at 0, so bind takes any free port. getsockname then writes the chosen port
    // back into address, which the connects reuse.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // With a backlog of 0 the system uses its smallest queue. Four non-blocking connects fill it
    // without the constructor waiting on any of them.
    for (int i = 0; i < 4; ++i) {
      const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      u_long nonBlocking = 1;
      ::ioctlsocket(s, FIONBIO, &nonBlocking);
      ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(s);
    }
    ::Sleep(200);  // the handshakes that can complete have completed
  }
  // The fillers are closed before the listener, and WSACleanup runs only if startup succeeded, so
  // startups and cleanups stay paired.
  ~FullAcceptQueue() {
    for (const SOCKET s : fillers_) ::closesocket(s);
    ::closesocket(listener_);
    if (started_) ::WSACleanup();
  }
  // This is the host:port text passed as the server to the library call below.
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  bool started_ = false;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::vector<SOCKET> fillers_;
};

// Without its bound the connect would wait for the system's own limit of
// minutes; with it, the call ends with the system's time-out error.
TEST(Win32Library, ConnectToAFullAcceptQueueEndsWithTheCallsTimeOut) {
  platform::SharedLibrary library;
  ASSERT_TRUE(library.LoadBesideProgram("qtlapi.dll"));
  // The symbol is cast to the function type that the library's header declares.
  const auto maicomm3 = reinterpret_cast<qtlapi_maicomm3_fn>(library.Symbol("_maicomm3"));
  ASSERT_NE(maicomm3, nullptr);
  // Built before the call and alive throughout it, so the queue stays full while the library
  // connects.
  const FullAcceptQueue backEnd;
  char out[64];
  int32_t length = sizeof out;
  // Timing starts just before the call, so the bound measures only the call.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(maicomm3("ID", backEnd.server().c_str(), "QUERY_VERSION", 0, out, &length, 1, 0), 210060);
  // A hang guard, not a speed goal: the system's own limit is minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A caller that closed its standard error leaves the old handle value named
// there; the system may give that value to the call's socket next. The
// call's trace lines, written to standard error, must not go to the peer.
TEST(Win32Library, TraceNeverReachesTheCallsOwnSocket) {
  platform::SharedLibrary library;
  ASSERT_TRUE(library.LoadBesideProgram("qtlapi.dll"));
  const auto maicomm3 = reinterpret_cast<qtlapi_maicomm3_fn>(library.Symbol("_maicomm3"));
  ASSERT_NE(maicomm3, nullptr);
  WSADATA data{};
  ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The listener gets a free port, as above, and a queue for the one connection the call makes.
  ASSERT_EQ(::listen(listener, 1), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::string received;
  // The peer accepts that single connection and collects every byte until the other side closes
  // it.
  std::thread peer([&] {
    const SOCKET s = ::accept(listener, nullptr, nullptr);
    char buffer[4096];
    for (int n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, n);
    ::closesocket(s);
  });
  char out[64];
  int32_t outLength = sizeof out;
  maicomm3(nullptr, nullptr, nullptr, 0, out, &outLength, 0, 0);  // switches the trace on

  // The value the next socket gets, named as standard error.
  const HANDLE ownError = ::GetStdHandle(STD_ERROR_HANDLE);
  // Creating a socket and closing it at once frees its handle value, which the next socket, made
  // inside the call, can receive.
  const SOCKET probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ::closesocket(probe);
  ::SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(probe));
  const std::string server = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const int32_t result = maicomm3("!ID", server.c_str(), "DATA", 4, out, &outLength, 5, 0);
  ::SetStdHandle(STD_ERROR_HANDLE, ownError);
  // join returns once the call has closed its connection, which ends the peer's recv loop.
  peer.join();
  ::closesocket(listener);
  ::WSACleanup();

  EXPECT_EQ(result, -11);  // sent; "!" reads no reply
  EXPECT_NE(received.find("DATA"), std::string::npos);
  // The peer must receive the data but no text containing "Calling", which this check takes as
  // trace output; the received bytes are printed if it fails.
  EXPECT_EQ(received.find("Calling"), std::string::npos) << received;
}

}  // namespace
}  // namespace windows_test
