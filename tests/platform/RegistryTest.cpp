/*
 * Tests for CPlatformRegistry, a store of registry-style keys and values kept as registry.txt in a
 * given folder. Each test builds a fresh CTempFolder, opens one or more CPlatformRegistry objects
 * on it, and checks the returned EPlatformError, loadStatus, loadMessage and the files left in the
 * folder. Reopening on the same folder is how the tests see what reached the disk: a value set
 * through one object must be read back by a later one. Helpers in the anonymous namespace write
 * raw store text, capture standard error, list the folder, and run store calls against a file that
 * cannot be read.
 */
#include "platform/Registry.h"

#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace KavirelDLL;
namespace fs = std::filesystem;

namespace {
// Short names for the two roots; the tests also check that a key set under one is not seen under
// the other.
const auto HKCU = ERegistryRoot::currentUser;
const auto HKLM = ERegistryRoot::localMachine;
// Key paths use backslash separators, the form every key argument takes in these tests.
const std::string kWeb = "Software\\OrvikMedia\\KavirelWeb";

// Folds a failed read into the returned text as "error: " plus platformErrorText, so one EXPECT_EQ
// compares success and failure alike; a missing value reads back as "error: not found".
std::string getString(CPlatformRegistry& registry, ERegistryRoot root, const std::string& key,
                      const std::string& name) {
    std::string value;
    EPlatformError error = registry.getString(root, key, name, value);
    return error == EPlatformError::none ? value : std::string("error: ") + platformErrorText(error);
}

// Replaces the store with exactly text, in binary so no line ends change; the temporary ofstream
// is closed at the end of the statement, before any registry opens the file.
void writeStore(const CTempFolder& tmp, const std::string& text) {
    std::ofstream(tmp.path() / "registry.txt", std::ios::binary) << text;
}

// Runs body with standard error going to a file, and gives back what was written there.
template <typename Body> std::string standardErrorOf(const CTempFolder& tmp, Body body) {
    // The capture file sits beside the temporary folder, not inside it, so it never shows up in
    // filesIn and the folder listings stay exact.
    std::string name = (tmp.path().parent_path() / (tmp.path().filename().string() + ".stderr")).string();
    // Flushing before the swap keeps output buffered earlier from landing in the capture file.
    std::fflush(stderr);
    // A duplicate of descriptor 2 keeps the real standard error so it can be put back once body
    // returns.
    int saved = dup(2);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // From here anything written to descriptor 2, by this process or by a child forked inside
    // body, goes to the file.
    dup2(fd, 2);
    close(fd);
    body();
    // Flushed again so everything body wrote through stderr is in the file before descriptor 2 is
    // restored.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text = readNative(name);
    std::remove(name.c_str());
    return text;
}

// directory_iterator gives no order, so the names are sorted before being compared with a literal
// list.
std::vector<std::string> filesIn(const CTempFolder& tmp) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(tmp.path())) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

// A whole store in text form: header line, a bracketed key with its root spelled out, quoted
// name=value lines and the closing end line. It is the content of the unreadable store and must be
// found unchanged afterwards.
const std::string kWebRecords = "KavirelRegistry 1\n"
                                "[HKEY_CURRENT_USER\\Software\\OrvikMedia\\KavirelWeb\\Gra1]\n"
                                "\"FullName\"=\"Gra pierwsza\"\n"
                                "\"TimesPlayed\"=\"7\"\n"
                                "\"Version\"=\"1.2\"\n"
                                "end\n";

// What a run does with a store it cannot read: what it writes reads back. 0 when all held.
int runOnAnUnreadableStore(const std::string& folder) {
    // The load must report accessDenied, yet later calls still work in memory. Each failed check
    // sets its own bit, so the result names what went wrong: 12 = 4 | 8 means the set succeeded
    // but the read-back was wrong and the delete failed. The mask stays below 32.
    CPlatformRegistry registry(folder);
    int failed = registry.loadStatus() == EPlatformError::accessDenied ? 0 : 1;
    // TimesPlayed is 7 in the unreadable file; reading 8 back shows the set is held by the object
    // while the file stays untouched.
    if (registry.setString(HKCU, kWeb + "\\Gra1", "TimesPlayed", "8") != EPlatformError::none) failed |= 2;
    if (getString(registry, HKCU, kWeb + "\\Gra1", "TimesPlayed") != "8") failed |= 4;
    if (registry.deleteValue(HKCU, kWeb + "\\Gra1", "TimesPlayed") != EPlatformError::none) failed |= 8;
    // After the delete the value is gone entirely, so valueType gives none rather than string.
    if (registry.valueType(HKCU, kWeb + "\\Gra1", "TimesPlayed") != ERegistryType::none) failed |= 16;
    return failed;
}
} // namespace

TEST(PlatformRegistry, ValuesSurviveAReopen) {
    CTempFolder tmp;
    // Polish letters, the format's own marks, a line end and bytes the code page leaves undefined.
    const std::string awkward = std::string("Gra \xB3\xF3") + "d\x9F \"%[x]\\ 100%\n\r\t\x81\x98\xFF";
    // What a change killed while writing left is taken over by the next one.
    // It is given the store's own permissions, whatever it had.
    tmp.put("registry.txt.tmp", "KavirelRegistry 1\n[HKEY_");
    // The leftover is given a mode other than the 0600 checked after the block, so that check
    // shows the store's mode does not come from the leftover.
    std::filesystem::permissions(tmp.path() / "registry.txt.tmp", std::filesystem::perms(0644));
    {
        // The object lives only in this block, so the reopen below sees only what its calls left
        // on disk.
        CPlatformRegistry registry(tmp.str());
        EXPECT_EQ(registry.setString(HKCU, kWeb, "Version", "Kavirel.1.0.9"), EPlatformError::none);
        EXPECT_EQ(registry.setString(HKCU, kWeb + "\\Gra1", "FullName", awkward), EPlatformError::none);
        // An empty name is a value of its own; it is read back below under the empty name.
        EXPECT_EQ(registry.setString(HKCU, kWeb + "\\Gra1", "", "default"), EPlatformError::none);
        // The largest 32-bit value, to show setNumber keeps all 32 bits across a reopen.
        EXPECT_EQ(registry.setNumber(HKCU, kWeb + "\\Gra1", "Count", 0xFFFFFFFFu), EPlatformError::none);
        EXPECT_EQ(registry.setString(
                      HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KavirelWEB_Gra1",
                      "DisplayName", "KavirelWEB - Gra1"),
                  EPlatformError::none);
        // An empty key path names the root itself; after the reopen the path "\\" reads the same
        // place.
        EXPECT_EQ(registry.setString(HKCU, "", "AtRoot", "r"), EPlatformError::none);
        // A key with no values must still reach the file, checked with keyExists after the reopen.
        EXPECT_EQ(registry.createKey(HKCU, "Software\\Empty\\Key"), EPlatformError::none);
        EXPECT_EQ(registry.loadStatus(), EPlatformError::none);
    }
    // Masking with perms::all drops everything but the nine permission bits before comparing with
    // 0600.
    EXPECT_EQ(std::filesystem::status(tmp.path() / "registry.txt").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0600));
    CPlatformRegistry registry(tmp.str());
    EXPECT_EQ(getString(registry, HKCU, kWeb, "Version"), "Kavirel.1.0.9");
    EXPECT_EQ(getString(registry, HKCU, kWeb + "\\Gra1", "FullName"), awkward);
    EXPECT_EQ(getString(registry, HKCU, kWeb + "\\Gra1", ""), "default");
    uint32_t number = 0;
    // Set as Count, read as count: value names match without regard to case.
    EXPECT_EQ(registry.getNumber(HKCU, kWeb + "\\Gra1", "count", number), EPlatformError::none);
    EXPECT_EQ(number, 0xFFFFFFFFu);
    // Both the key path and the value name are spelled in a different case than when they were
    // set.
    EXPECT_EQ(getString(registry, HKLM,
                        "software\\microsoft\\windows\\currentversion\\uninstall\\kavirelweb_gra1",
                        "DISPLAYNAME"),
              "KavirelWEB - Gra1");
    EXPECT_EQ(getString(registry, HKCU, "\\", "AtRoot"), "r");
    EXPECT_TRUE(registry.keyExists(HKCU, "software\\EMPTY\\key"));
    EXPECT_EQ(registry.loadStatus(), EPlatformError::none);
    // A clean load leaves loadMessage empty.
    EXPECT_EQ(registry.loadMessage(), "");
    // The two roots are apart.
    EXPECT_FALSE(registry.keyExists(HKLM, kWeb));
    // Written atomically: nothing is left beside the store.
    std::vector<std::string> files;
    // Not sorted, since exactly one entry is expected.
    for (const auto& entry : fs::directory_iterator(tmp.path())) files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"registry.txt"});
    std::string text = readNative(tmp.path() / "registry.txt");
    // rfind from position 0 is a starts-with test: it returns 0 only if the text begins with the
    // header line.
    EXPECT_EQ(text.rfind("KavirelRegistry 1\n", 0), 0u);
    // The last four bytes must be the end line, the marker that every cut of the file in a later
    // test lacks.
    EXPECT_EQ(text.substr(text.size() - 4), "end\n");
}

TEST(PlatformRegistry, KeysAndValuesMatchWithoutRegardToCase) {
    CTempFolder tmp;
    CPlatformRegistry registry(tmp.str());
    const std::string lodz = std::string("Gry\\\xA3\xD3") + "D\x8F";      // ŁÓDŹ
    const std::string lodzLower = std::string("gry\\\xB3\xF3") + "d\x9F"; // łódź
    ASSERT_EQ(registry.setString(HKCU, lodz, "Name", "a"), EPlatformError::none);
    EXPECT_EQ(getString(registry, HKCU, lodzLower, "NAME"), "a");
    // Setting under another spelling replaces the value and keeps the first spelling.
    ASSERT_EQ(registry.setString(HKCU, lodzLower, "nAmE", "b"), EPlatformError::none);
    std::vector<std::string> names;
    ASSERT_EQ(registry.listValues(HKCU, lodz, names), EPlatformError::none);
    EXPECT_EQ(names, std::vector<std::string>{"Name"});
    EXPECT_EQ(getString(registry, HKCU, lodz, "Name"), "b");

    // Return values are ignored; the three parents differ in case from gry, so all three keys land
    // beside the one made by setString above.
    for (const char* key : {"Gry\\beta", "GRY\\Alfa", "gry\\gamma"}) registry.createKey(HKCU, key);
    ASSERT_EQ(registry.listSubKeys(HKCU, "gry", names), EPlatformError::none);
    // Each name comes back with its first spelling; the expected order is Alfa, beta, gamma, then
    // the non-ASCII name.
    EXPECT_EQ(names, (std::vector<std::string>{"Alfa", "beta", "gamma", std::string("\xA3\xD3") + "D\x8F"}));
    // A missing parent gives notFound and also clears the output vector, which still held four
    // names.
    EXPECT_EQ(registry.listSubKeys(HKCU, "nothing", names), EPlatformError::notFound);
    EXPECT_TRUE(names.empty());
}

TEST(PlatformRegistry, DeletingAndTypes) {
    CTempFolder tmp;
    CPlatformRegistry registry(tmp.str());
    // A value three levels below Gra gives the later deleteKey of Gra nested keys to remove.
    registry.setString(HKCU, kWeb + "\\Gra\\Sub\\Deeper", "x", "1");
    registry.setNumber(HKCU, kWeb + "\\Gra", "TimesPlayed", 3);
    registry.setString(HKCU, kWeb + "\\Gra", "InstallTime", "123");

    std::string text;
    uint32_t number = 0;
    // The getter of the other type gives wrongType rather than converting: 3 is not turned into
    // "3", nor "123" into 123.
    EXPECT_EQ(registry.getString(HKCU, kWeb + "\\Gra", "TimesPlayed", text), EPlatformError::wrongType);
    EXPECT_EQ(registry.getNumber(HKCU, kWeb + "\\Gra", "InstallTime", number), EPlatformError::wrongType);
    EXPECT_EQ(registry.valueType(HKCU, kWeb + "\\Gra", "timesplayed"), ERegistryType::number);
    EXPECT_EQ(registry.valueType(HKCU, kWeb + "\\Gra", "installtime"), ERegistryType::string);
    EXPECT_EQ(registry.valueType(HKCU, kWeb + "\\Gra", "none"), ERegistryType::none);
    // A value changes type when set again.
    registry.setString(HKCU, kWeb + "\\Gra", "TimesPlayed", "4");
    EXPECT_EQ(getString(registry, HKCU, kWeb + "\\Gra", "TimesPlayed"), "4");

    // The delete matches INSTALLTIME without regard to case, so the second delete with the first
    // spelling finds nothing.
    EXPECT_EQ(registry.deleteValue(HKCU, kWeb + "\\Gra", "INSTALLTIME"), EPlatformError::none);
    EXPECT_EQ(registry.deleteValue(HKCU, kWeb + "\\Gra", "InstallTime"), EPlatformError::notFound);
    EXPECT_EQ(registry.deleteValue(HKCU, "No\\Key", "x"), EPlatformError::notFound);
    EXPECT_EQ(registry.getString(HKCU, "No\\Key", "x", text), EPlatformError::notFound);

    // Deleting gra removes Gra and everything beneath it, and leaves its parent kWeb in place.
    EXPECT_EQ(registry.deleteKey(HKCU, kWeb + "\\gra"), EPlatformError::none);
    EXPECT_FALSE(registry.keyExists(HKCU, kWeb + "\\Gra\\Sub\\Deeper"));
    EXPECT_FALSE(registry.keyExists(HKCU, kWeb + "\\Gra"));
    EXPECT_TRUE(registry.keyExists(HKCU, kWeb));
    EXPECT_EQ(registry.deleteKey(HKCU, kWeb + "\\gra"), EPlatformError::notFound);
    // An empty path and a bare backslash both name the root, which cannot be deleted:
    // accessDenied, not notFound.
    EXPECT_EQ(registry.deleteKey(HKCU, ""), EPlatformError::accessDenied);
    EXPECT_EQ(registry.deleteKey(HKCU, "\\"), EPlatformError::accessDenied);

    // A fresh object on the same folder shows that the delete reached the file.
    CPlatformRegistry reopened(tmp.str());
    EXPECT_FALSE(reopened.keyExists(HKCU, kWeb + "\\Gra"));
    EXPECT_TRUE(reopened.keyExists(HKCU, kWeb));
}

TEST(PlatformRegistry, ChangesOfAnotherStoreArePickedUp) {
    CTempFolder tmp;
    CPlatformRegistry first(tmp.str());
    CPlatformRegistry second(tmp.str());
    first.setString(HKCU, kWeb, "Path", "C:\\Games");
    // second was opened before first wrote, yet reads the value: a read picks up changes another
    // object made to the file.
    EXPECT_EQ(getString(second, HKCU, kWeb, "Path"), "C:\\Games");
    second.setString(HKCU, kWeb, "File", "run.exe");
    EXPECT_EQ(getString(first, HKCU, kWeb, "File"), "run.exe");
    // Path, written by first, is still read after second's write.
    EXPECT_EQ(getString(first, HKCU, kWeb, "Path"), "C:\\Games");

    // Two programs changing the store at once (two games ending together) keep both ones' values.
    constexpr int kValues = 100;
    // Each child gets its index and writes 100 values under its own key, Gra0 or Gra1, returning
    // false at the first failed set.
    EXPECT_TRUE(runInChildren(2, [&](int child) {
        CPlatformRegistry own(tmp.str());
        const std::string key = kWeb + "\\Gra" + std::to_string(child);
        for (int i = 0; i < kValues; ++i)
            if (own.setString(HKCU, key, "V" + std::to_string(i), std::to_string(i)) != EPlatformError::none)
                return false;
        return true;
    }));
    CPlatformRegistry after(tmp.str());
    // Counting keeps a failure to one line; all 200 must be present, because a writer that
    // replaced the file with a copy read before the other's writes would drop the other's values.
    int kept = 0;
    for (int child = 0; child < 2; ++child)
        for (int i = 0; i < kValues; ++i)
            kept += getString(after, HKCU, kWeb + "\\Gra" + std::to_string(child), "V" + std::to_string(i)) ==
                    std::to_string(i);
    EXPECT_EQ(kept, 2 * kValues);
    // File, from the single-process part above, must also survive the children's writes.
    EXPECT_EQ(getString(after, HKCU, kWeb, "File"), "run.exe");
}

TEST(PlatformRegistry, EveryCutOfTheFileReadsWhatCameBefore) {
    CTempFolder tmp;
    std::string full;
    {
        CPlatformRegistry registry(tmp.str());
        registry.setString(HKCU, "A", "one", "1");
        registry.setString(HKCU, "A\\B", "two", std::string("\xB3\xF3") + "d\x9F");
        registry.setNumber(HKLM, "C", "three", 3);
        // The file text after three writes, read while the object is still open; each shorter
        // prefix is tried below.
        full = readNative(tmp.path() / "registry.txt");
    }
    // Every prefix from empty up to one byte short is tried; none is the whole file, so each must
    // load as corrupt, even one lacking only the final line end.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        CTempFolder store;
        writeStore(store, full.substr(0, cut));
        CPlatformRegistry registry(store.str());
        EXPECT_EQ(registry.loadStatus(), EPlatformError::corrupt) << cut;
        std::string value;
        // Whatever was read is right; a value read at all is whole.
        if (registry.getString(HKCU, "A", "one", value) == EPlatformError::none) {
            EXPECT_EQ(value, "1");
        }
        if (registry.getString(HKCU, "A\\B", "two", value) == EPlatformError::none) {
            EXPECT_EQ(value, std::string("\xB3\xF3") + "d\x9F") << cut;
        }
        uint32_t number = 0;
        if (registry.getNumber(HKLM, "C", "three", number) == EPlatformError::none) {
            EXPECT_EQ(number, 3u) << cut;
        }
        // find gives the start of the one line, which is 10 bytes with its newline. If it started
        // at byte 40, every cut of 50 or more would have to read one as 1.
        if (cut >= full.find("\"one\"=\"1\"\n") + 10) {
            EXPECT_EQ(getString(registry, HKCU, "A", "one"), "1") << cut;
        }
    }
    // The full text, written the same way, loads cleanly, so the corrupt results above come from
    // the cuts alone.
    CTempFolder store;
    writeStore(store, full);
    CPlatformRegistry registry(store.str());
    EXPECT_EQ(registry.loadStatus(), EPlatformError::none);
}

TEST(PlatformRegistry, DamagedStoreIsReportedKeptAndRepaired) {
    CTempFolder tmp;
    // The fifth line, counting the header as the first, opens a quoted value and never closes it.
    // What came before is kept, and the rest of the key's values are dropped.
    const std::string damaged = "KavirelRegistry 1\n"
                                "[HKEY_CURRENT_USER\\Good]\n"
                                "\"kept\"=\"yes\"\n"
                                "\"n\"=dword:0000002a\n"
                                "\"broken\"=\"no end\n"
                                "\"lost\"=\"after\"\n"
                                "end\n";
    writeStore(tmp, damaged);
    struct stat original;
    // The inode is noted so the check below can tell the file was renamed aside rather than
    // copied.
    ASSERT_EQ(stat((tmp.path() / "registry.txt").c_str(), &original), 0);
    CPlatformRegistry registry(tmp.str());
    EXPECT_EQ(registry.loadStatus(), EPlatformError::corrupt);
    EXPECT_NE(registry.loadMessage().find("line 5"), std::string::npos) << registry.loadMessage();
    EXPECT_EQ(getString(registry, HKCU, "good", "kept"), "yes");
    // The value after the broken one is not read, even though its own line is well formed.
    EXPECT_EQ(getString(registry, HKCU, "good", "lost"), "error: not found");
    // The file itself is moved aside, and the store holds what was read from it.
    struct stat aside;
    ASSERT_EQ(stat((tmp.path() / "registry.txt.damaged").c_str(), &aside), 0);
    EXPECT_EQ(aside.st_ino, original.st_ino);
    EXPECT_EQ(readNative(tmp.path() / "registry.txt.damaged"), damaged);
    // A new object on the folder loads without error, so the damaged text no longer sits under the
    // store's name.
    EXPECT_EQ(CPlatformRegistry(tmp.str()).loadStatus(), EPlatformError::none);

    // The next write stores what was read, and the store is whole again.
    ASSERT_EQ(registry.setString(HKCU, "Good", "new", "1"), EPlatformError::none);
    CPlatformRegistry reopened(tmp.str());
    EXPECT_EQ(reopened.loadStatus(), EPlatformError::none);
    EXPECT_EQ(getString(reopened, HKCU, "Good", "kept"), "yes");
    EXPECT_EQ(getString(reopened, HKCU, "Good", "new"), "1");
    EXPECT_EQ(readNative(tmp.path() / "registry.txt.damaged"), damaged);

    // Damaged again: the earlier copy stays, the new one takes the next free name.
    writeStore(tmp, "damaged again");
    EXPECT_EQ(CPlatformRegistry(tmp.str()).loadStatus(), EPlatformError::corrupt);
    EXPECT_EQ(readNative(tmp.path() / "registry.txt.damaged"), damaged);
    // The earlier copy keeps its name, so the second takes the suffix .2.
    EXPECT_EQ(readNative(tmp.path() / "registry.txt.damaged.2"), "damaged again");
    EXPECT_EQ(filesIn(tmp), (std::vector<std::string>{"registry.txt", "registry.txt.damaged",
                                                      "registry.txt.damaged.2"}));
}

TEST(PlatformRegistry, AStoreThatCannotBeReadIsNeverWrittenOver) {
    // Root's own file, readable by root alone, as a run under sudo leaves it; the folder is the user's.
    CTempFolder tmp;
    writeStore(tmp, kWebRecords);
    const fs::path store = tmp.path() / "registry.txt";
    // 0600 first makes the file owner-only; the non-root branch then removes even the owner's
    // right to read.
    ASSERT_EQ(chmod(store.c_str(), 0600), 0);
    std::string errors = standardErrorOf(tmp, [&] {
        // Not root: a mode of 0 makes the file unreadable to its owner, and the run happens in
        // this process.
        if (geteuid() != 0) {
            ASSERT_EQ(chmod(store.c_str(), 0), 0);
            EXPECT_EQ(runOnAnUnreadableStore(tmp.str()), 0);
            return;
        }
        const uid_t nobody = 65534;
        // As root, the folder is handed to nobody while the file stays root's, so a process
        // running as nobody may create files beside the store but cannot read it.
        ASSERT_EQ(chown(tmp.path().c_str(), nobody, nobody), 0);
        // All stdio buffers are flushed before fork so nothing buffered is written twice, once by
        // each process.
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            // Supplementary groups and the group are dropped before the user ids, because after
            // setresuid the process could no longer change them. Exit status 100 marks a failed
            // drop and cannot be mistaken for a failure mask, which stays below 32.
            if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                setresuid(nobody, nobody, nobody) != 0)
                _exit(100);
            int failed = runOnAnUnreadableStore(tmp.str());
            // _exit skips stdio flushing, so stderr is flushed by hand and the child's warning
            // reaches the capture file.
            std::fflush(stderr);
            _exit(failed);
        }
        int status = 0;
        // The child's exit status is the failure mask, so 0 means every check in
        // runOnAnUnreadableStore held.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    });
    // The unreadable file is unchanged and nothing was created beside it, although the run set and
    // deleted a value.
    EXPECT_EQ(readNative(store), kWebRecords);
    EXPECT_EQ(filesIn(tmp), std::vector<std::string>{"registry.txt"});
    // Exactly one line on standard error: the warning comes once for the run, not once for each
    // call.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("cannot be read"), std::string::npos) << errors;
    EXPECT_NE(errors.find("for this run only"), std::string::npos) << errors;

    // A folder where the file should be is not read either, and nothing is put beside it.
    CTempFolder folder;
    // A directory named registry.txt, with a file inside, stands where the store file should be.
    folder.put("registry.txt/inside", "kept");
    CPlatformRegistry registry(folder.str());
    // Writes still succeed in this object's memory, while loadStatus reports isFolder and no other
    // file appears next to the directory.
    EXPECT_EQ(registry.setString(HKCU, kWeb, "Version", "2.0"), EPlatformError::none);
    EXPECT_EQ(getString(registry, HKCU, kWeb, "Version"), "2.0");
    EXPECT_EQ(registry.loadStatus(), EPlatformError::isFolder);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"registry.txt"});
}

TEST(PlatformRegistry, ATooLargeStoreIsMovedAsideWhole) {
    CTempFolder tmp;
    const fs::path store = tmp.path() / "registry.txt";
    const std::string head = "KavirelRegistry 1\n[HKEY_CURRENT_USER\\Big]\n";
    // One byte over 64 MiB: (64 << 20) + 1 = 67108865 bytes, which the load reports as too large.
    const uintmax_t size = (uintmax_t(64) << 20) + 1;
    writeStore(tmp, head);
    fs::resize_file(store, size); // sparse: the disk holds only the head
    std::string errors = standardErrorOf(tmp, [&] {
        CPlatformRegistry registry(tmp.str());
        EXPECT_EQ(registry.loadStatus(), EPlatformError::corrupt);
        EXPECT_NE(registry.loadMessage().find("too large"), std::string::npos) << registry.loadMessage();
        // Nothing of the head is read: the key Big is absent even though its line is whole.
        EXPECT_FALSE(registry.keyExists(HKCU, "Big"));
        // A new store is started and written as usual.
        EXPECT_EQ(registry.setString(HKCU, kWeb, "Version", "1.0"), EPlatformError::none);
    });
    // The warning on standard error names the file the store was moved to.
    EXPECT_NE(errors.find("registry.txt.damaged"), std::string::npos) << errors;
    EXPECT_EQ(filesIn(tmp), (std::vector<std::string>{"registry.txt", "registry.txt.damaged"}));
    // The moved file keeps its full size: it was moved aside whole, not cut down to what was read.
    ASSERT_EQ(fs::file_size(tmp.path() / "registry.txt.damaged"), size);
    std::string moved(head.size(), '\0');
    // Only the head is compared; the rest of the sparse file reads as zero bytes.
    std::ifstream(tmp.path() / "registry.txt.damaged", std::ios::binary).read(moved.data(), head.size());
    EXPECT_EQ(moved, head);
    CPlatformRegistry reopened(tmp.str());
    EXPECT_EQ(reopened.loadStatus(), EPlatformError::none);
    EXPECT_EQ(getString(reopened, HKCU, kWeb, "Version"), "1.0");
}

TEST(PlatformRegistry, MalformedLinesNeverCrash) {
    // Each body breaks the format in a different way, from a missing or wrong header and values
    // outside any key to bad roots, bad key brackets, bad dword digits, bad quoting inside values
    // or names, stray lines and a missing end line.
    const char* bodies[] = {
        "",
        "not a registry\n",
        "KavirelRegistry 2\nend\n",
        "KavirelRegistry 1\n\"v\"=\"outside a key\"\nend\n",
        "KavirelRegistry 1\n[HKEY_NOWHERE\\x]\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\\\x]\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\x\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\x]\n\"v\"=dword:123\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\x]\n\"v\"=dword:1234567g\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\x]\n\"v\"=\"%4\"\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\x]\n\"v\"=\"%zz\"\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\x]\n\"v\"=\"a\"b\"\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\x]\n\"v\"=\"\xC5\"\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\x]\n\"v\"\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\x]\n\"v=\"1\"\nend\n",
        "KavirelRegistry 1\n[]\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\x]\nstray\nend\n",
        "KavirelRegistry 1\n[HKEY_CURRENT_USER\\x]\n",
    };
    for (const char* body : bodies) {
        CTempFolder tmp;
        writeStore(tmp, body);
        CPlatformRegistry registry(tmp.str());
        // Every body must load as corrupt, and the value v under x must not be found, whether or
        // not the key line itself was read.
        EXPECT_EQ(registry.loadStatus(), EPlatformError::corrupt) << body;
        std::string value;
        EXPECT_EQ(registry.getString(HKCU, "x", "v", value), EPlatformError::notFound) << body;
    }
    // Comments, blank lines and Windows line ends are fine.
    CTempFolder tmp;
    // Every line ends in CRLF, a comment and a blank line come before the key, and the root is
    // written in lower case; the load must still be clean.
    writeStore(tmp, "KavirelRegistry 1\r\n# note\r\n\r\n[hkey_current_user\\X]\r\n\"v\"=\"ok\"\r\nend\r\n");
    CPlatformRegistry registry(tmp.str());
    EXPECT_EQ(registry.loadStatus(), EPlatformError::none) << registry.loadMessage();
    EXPECT_EQ(getString(registry, HKCU, "x", "V"), "ok");
}

TEST(PlatformRegistry, AStoreThatCannotBeWrittenSaysSo) {
    CTempFolder tmp;
    // A plain file named blocked stands where the store's folder must be, so no store file can be
    // created there.
    tmp.put("blocked", "a file where the folder should be");
    CPlatformRegistry registry(tmp.str() + "/blocked");
    // Only failure is checked, not which error is returned.
    EXPECT_NE(registry.setString(HKCU, "A", "b", "c"), EPlatformError::none);
    // What could not be stored is not pretended to be there.
    EXPECT_FALSE(registry.keyExists(HKCU, "A"));
}
