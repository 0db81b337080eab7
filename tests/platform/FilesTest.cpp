/*
 * Exercises the platform layer that turns engine-style names into native UTF-8 paths, and the file
 * and folder calls built on it. Engine-style names use backslashes, optional drive letters, any
 * letter case and code page 1250 bytes. Each test fills a fresh CTempFolder with native files
 * through put, then drives CPlatformFiles or CPlatformFile with names built by engine, and checks
 * the disk through std::filesystem. The layer keeps process-wide state (its folder index, the
 * configured drives and the working folder), so the drive and working-folder tests put them back
 * before returning. The last test forks a child and starts a thread to show that whole-file
 * writers take turns on one temporary, using a flock that it watches for in /proc/locks.
 */
#include "platform/Files.h"

#include "harness/Environment.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>

using namespace KavirelDLL;
namespace fs = std::filesystem;

namespace {

// "Zażółć.txt": code page 1250 and UTF-8 spellings, and the code page spelling in capitals.
const std::string kCpName = "Za\xBF\xF3\xB3\xE6.txt";
// Holds the same name as the line above, but in UTF-8 bytes, as it lies on disk.
const std::string kUtf8Name = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87.txt";
// Holds the code page spelling of the same name in capitals, so one lookup tests conversion and
// case folding together.
const std::string kCpUpper = "ZA\xAF\xD3\xA3\xC6.TXT";

// Builds an engine-style name under the temp folder by keeping folder.str() as it is and turning
// each '/' of rest into a backslash; for example "/A/b.txt" becomes folder.str() + "\A\b.txt". The
// tests spell rest in mixed case so that every lookup also tests case folding.
std::string engine(const CTempFolder& folder, const std::string& rest) {
    std::string out = folder.str();
    for (char c : rest) out += c == '/' ? '\\' : c;
    return out;
}

// Returns the native path that resolve found, or "error: " plus the error text, so a single
// EXPECT_EQ against a native path also prints why resolution failed.
std::string resolved(const std::string& name) {
    std::string path;
    EPlatformError error = CPlatformFiles::resolve(name, path);
    return error == EPlatformError::none ? path : std::string("error: ") + platformErrorText(error);
}

// Concatenates read results until read returns 0. With a 7-byte buffer, the 22-byte text file
// below takes four reads, so its expected output holds only if a CR that ends one chunk is still
// paired with the LF that starts the next.
std::string readAllText(CPlatformFile& file) {
    std::string out;
    char buffer[7]; // small, so CR LF pairs fall across reads
    size_t got;
    while ((got = file.read(buffer, sizeof buffer)) > 0) out.append(buffer, got);
    return out;
}

// Keeps only each entry's name, in listing order, so a whole listing compares as one vector.
std::vector<std::string> names(const std::vector<SFolderEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

// Whether /proc/locks shows a flock waiting for the file with this inode number.
bool lockAwaited(ino_t inode) {
    // If /proc/locks cannot be opened, getline fails at once and the function returns false.
    std::ifstream locks("/proc/locks");
    // Each /proc/locks line names its file as major:minor:inode followed by a space, and a waiting
    // lock's line contains "-> FLOCK". The leading colon and trailing space stop inode 12 from
    // matching ":123 ".
    const std::string mark = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("-> FLOCK") != std::string::npos && line.find(mark) != std::string::npos) return true;
    return false;
}

} // namespace

// Checks that differences of letter case, '.', '..', repeated separators and mixed separators all
// lead to the one real file.
TEST(PlatformFiles, MixedCaseBackslashesDotsAndRepeatedSeparators) {
    CTempFolder tmp;
    auto real = tmp.put("Dane/S1/Obraz.IMG", "x");
    EXPECT_EQ(resolved(engine(tmp, "/dane/s1/OBRAZ.img")), real.string());
    EXPECT_EQ(resolved(engine(tmp, "/DANE/./s1/../S1//\\obraz.img")), real.string());
    // Here forward slashes follow the native folder text, which shows that both separators are
    // accepted.
    EXPECT_EQ(resolved(tmp.str() + "/dAnE/S1/obraz.IMG"), real.string());
    // A trailing separator resolves to the folder itself, and the result has no trailing slash.
    EXPECT_EQ(resolved(engine(tmp, "/Dane/S1/")), (tmp.path() / "Dane/S1").string());
    std::string path;
    // A missing middle folder gives notFound, while going through a file as though it were a
    // folder gives the separate notFolder.
    EXPECT_EQ(CPlatformFiles::resolve(engine(tmp, "/Dane/S2/obraz.img"), path), EPlatformError::notFound);
    EXPECT_EQ(CPlatformFiles::resolve(engine(tmp, "/Dane/S1/obraz.img/x"), path), EPlatformError::notFolder);
    EXPECT_EQ(CPlatformFiles::resolve("", path), EPlatformError::invalidName);
    // The name is built with an explicit length of 3, so the embedded NUL reaches resolve, which
    // rejects the name rather than reading it as just "a".
    EXPECT_EQ(CPlatformFiles::resolve(std::string("a\0b", 3), path), EPlatformError::invalidName);
    // ".." never climbs above the root of the file system.
    EXPECT_EQ(resolved("\\..\\..\\" + engine(tmp, "/DANE/s1/obraz.img").substr(1)), real.string());
}

// Checks that code page names reach UTF-8 files on disk, that listings report code page spellings,
// and that created files are stored under UTF-8 names.
TEST(PlatformFiles, CodePageNamesFindUtf8NamesOnDisk) {
    CTempFolder tmp;
    auto real = tmp.put("Gra/" + kUtf8Name, "polish");
    EXPECT_EQ(resolved(engine(tmp, "/gra/" + kCpName)), real.string());
    EXPECT_EQ(resolved(engine(tmp, "/GRA/" + kCpUpper)), real.string());
    // A UTF-8 spelling (as a native path) reaches it too.
    EXPECT_EQ(resolved(real.string()), real.string());
    std::vector<SFolderEntry> entries;
    // An empty pattern lists every entry. The single entry comes back in code page spelling even
    // though the disk holds UTF-8.
    ASSERT_EQ(CPlatformFiles::listFolder(engine(tmp, "/gra"), "", entries), EPlatformError::none);
    EXPECT_EQ(names(entries), std::vector<std::string>{kCpName});

    // A name the engine creates lands on disk in UTF-8.
    CPlatformFile file;
    const std::string lodz = std::string("\xB3\xF3") + "d\x9F.txt"; // łódź
    // The existing part "GRA" takes the disk's spelling "Gra", and only the new last part is
    // converted. That is why the check below looks under "Gra" for the UTF-8 bytes.
    ASSERT_EQ(file.open(engine(tmp, "/GRA/") + lodz, EOpenMode::write), EPlatformError::none);
    file.close();
    EXPECT_TRUE(fs::exists(tmp.path() / "Gra" / (std::string("\xC5\x82\xC3\xB3") + "d\xC5\xBA.txt")));
}

// Checks which file wins when disk entries differ only in case. An exact spelling picks its own
// file; any other spelling picks the first name in byte order, so "README.txt" wins because 'R'
// (0x52) sorts before 'r' (0x72).
TEST(PlatformFiles, ExactSpellingWinsOverFoldedOne) {
    CTempFolder tmp;
    auto upper = tmp.put("README.txt", "upper");
    auto lower = tmp.put("readme.txt", "lower");
    EXPECT_EQ(resolved(engine(tmp, "/README.txt")), upper.string());
    EXPECT_EQ(resolved(engine(tmp, "/readme.txt")), lower.string());
    // Neither spelled exactly: the first in byte order, every time.
    EXPECT_EQ(resolved(engine(tmp, "/ReadMe.TXT")), upper.string());

    // These two UTF-8 names fold to the same letter. Each single-byte code page name below reaches
    // a different one of them, so conversion happens before the exact-spelling check, not after
    // folding.
    auto capitalL = tmp.put("\xC5\x81.txt"); // Ł in UTF-8
    auto smallL = tmp.put("\xC5\x82.txt");   // ł in UTF-8
    EXPECT_EQ(resolved(engine(tmp, "/\xA3.txt")), capitalL.string());
    EXPECT_EQ(resolved(engine(tmp, "/\xB3.txt")), smallL.string());
}

// Checks that resolveForWrite matches the parts that exist without regard to case, keeps the parts
// that do not exist exactly as given, and reports through its out flag whether the whole name
// exists.
TEST(PlatformFiles, NamesForWritingKeepNewPartsAsGiven) {
    CTempFolder tmp;
    tmp.put("dane/old.txt");
    std::string path;
    // Starts the flag at true so that the EXPECT_FALSE below proves the call wrote it.
    bool exists = true;
    ASSERT_EQ(CPlatformFiles::resolveForWrite(engine(tmp, "/DANE/Save/New.TXT"), path, &exists),
              EPlatformError::none);
    EXPECT_FALSE(exists);
    // "DANE" took the disk's "dane", while "Save" and "New.TXT" do not exist and keep their case.
    EXPECT_EQ(path, (tmp.path() / "dane/Save/New.TXT").string());
    ASSERT_EQ(CPlatformFiles::resolveForWrite(engine(tmp, "/DANE/OLD.txt"), path, &exists),
              EPlatformError::none);
    EXPECT_TRUE(exists);
    EXPECT_EQ(path, (tmp.path() / "dane/old.txt").string());
    // Writing an existing name in other letters replaces that file, as on Windows.
    CPlatformFile file;
    // Because "OLD.TXT" resolves to the existing "old.txt", write mode truncates that file rather
    // than creating a second one.
    ASSERT_EQ(file.open(engine(tmp, "/Dane/OLD.TXT"), EOpenMode::write), EPlatformError::none);
    file.write("new", 3);
    file.close();
    EXPECT_EQ(readNative(tmp.path() / "dane/old.txt"), "new");
    EXPECT_FALSE(fs::exists(tmp.path() / "dane/OLD.TXT"));
}

// Checks that the layer's name index stays correct after its own creates, renames and removals,
// and after changes made directly through std::filesystem.
TEST(PlatformFiles, IndexFollowsChangesMadeHereAndOutside) {
    CTempFolder tmp;
    tmp.put("a/keep.txt");
    std::string path;
    // This lookup loads folder "a" into the index, so the later lookups show whether the index is
    // updated rather than freshly built.
    ASSERT_EQ(CPlatformFiles::resolve(engine(tmp, "/A/keep.txt"), path), EPlatformError::none);

    // Made through this layer.
    CPlatformFile file;
    ASSERT_EQ(file.open(engine(tmp, "/A/Made.txt"), EOpenMode::write), EPlatformError::none);
    file.close();
    // The file was created through the layer, and it is found under a different case straight
    // away.
    EXPECT_TRUE(CPlatformFiles::exists(engine(tmp, "/a/MADE.TXT")));
    ASSERT_EQ(CPlatformFiles::renameEntry(engine(tmp, "/a/made.txt"), engine(tmp, "/a/Moved.txt")),
              EPlatformError::none);
    EXPECT_FALSE(CPlatformFiles::exists(engine(tmp, "/a/made.txt")));
    EXPECT_TRUE(CPlatformFiles::exists(engine(tmp, "/a/MOVED.txt")));
    ASSERT_EQ(CPlatformFiles::removeFile(engine(tmp, "/A/moved.TXT")), EPlatformError::none);
    EXPECT_FALSE(CPlatformFiles::exists(engine(tmp, "/a/moved.txt")));
    ASSERT_EQ(CPlatformFiles::createFolder(engine(tmp, "/A/New/Deeper")), EPlatformError::none);
    EXPECT_TRUE(CPlatformFiles::isFolder(engine(tmp, "/a/NEW/deeper")));

    // Made behind the layer's back: a miss rescans a changed folder, a stale hit is noticed.
    tmp.put("a/Outside.txt");
    EXPECT_TRUE(CPlatformFiles::exists(engine(tmp, "/A/outside.TXT")));
    fs::rename(tmp.path() / "a/Outside.txt", tmp.path() / "a/outside2.txt");
    // The index last saw "Outside.txt", yet the lookup reports false, because the renamed file is
    // no longer on disk.
    EXPECT_FALSE(CPlatformFiles::exists(engine(tmp, "/A/outside.TXT")));
    EXPECT_TRUE(CPlatformFiles::exists(engine(tmp, "/A/OUTSIDE2.txt")));
    fs::remove(tmp.path() / "a/keep.txt");
    EXPECT_FALSE(CPlatformFiles::exists(engine(tmp, "/A/keep.txt")));

    // A folder removed and made again with other contents.
    ASSERT_EQ(CPlatformFiles::removeFolderTree(engine(tmp, "/A")), EPlatformError::none);
    EXPECT_FALSE(CPlatformFiles::exists(engine(tmp, "/a/outside2.txt")));
    // The folder comes back as "A" with different contents, and a lookup through "a" sees the new
    // file, not the stale index.
    tmp.put("A/other.txt");
    EXPECT_TRUE(CPlatformFiles::exists(engine(tmp, "/a/OTHER.txt")));
}

// Checks the index's handling of folders whose modification time lies well in the past. Each
// folder is read once, and read again only when its time changes or invalidateIndex drops it.
TEST(PlatformFiles, SettledFoldersAreIndexedOnceAndRescannedWhenTheyChange) {
    CTempFolder tmp;
    tmp.put("old/a.txt");
    // Moves the folder's time 48 hours back; the same value is written back after each change to
    // hide that change from the index.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(tmp.path() / "old", past);
    EXPECT_FALSE(CPlatformFiles::exists(engine(tmp, "/OLD/b.txt"))); // indexes the folder
    tmp.put("old/b.txt");
    EXPECT_TRUE(CPlatformFiles::exists(engine(tmp, "/old/B.TXT"))); // its time moved: looked at again

    // With its time put back the change is invisible to the index, until the index is dropped.
    fs::last_write_time(tmp.path() / "old", past);
    // Reads the folder into the index while its time is the old one.
    EXPECT_FALSE(CPlatformFiles::exists(engine(tmp, "/OLD/c.txt")));
    tmp.put("old/c.txt");
    // Adding c.txt moved the folder's time, and this line moves it back, so the index has no sign
    // of the change.
    fs::last_write_time(tmp.path() / "old", past);
    // Reports false even though c.txt exists, because the index still lacks it and the folder's
    // time gives no reason to rescan.
    EXPECT_FALSE(CPlatformFiles::exists(engine(tmp, "/OLD/C.TXT")));
    // Drops the index entries for this folder, so the next lookup reads the folder from disk.
    CPlatformFiles::invalidateIndex(engine(tmp, "/OLD"));
    EXPECT_TRUE(CPlatformFiles::exists(engine(tmp, "/OLD/C.TXT")));
    // A name spelled as on disk is found even so, and brings the index up to date.
    tmp.put("old/d.txt");
    fs::last_write_time(tmp.path() / "old", past);
    // Misses for the same reason as the c.txt lookup before invalidateIndex: d.txt is not in the
    // index and the folder's time is unchanged.
    EXPECT_FALSE(CPlatformFiles::exists(engine(tmp, "/OLD/D.txt")));
    // The exact disk spelling is checked on disk directly, so it finds the file without the index.
    EXPECT_TRUE(CPlatformFiles::exists(engine(tmp, "/OLD/d.txt")));
    // Succeeds now, because the exact hit above added d.txt to the index, and "D.txt" folds to it.
    EXPECT_TRUE(CPlatformFiles::exists(engine(tmp, "/OLD/D.txt")));
}

// Checks resolveInside, which resolves a name relative to a root and refuses any result outside
// it. The last argument set to true makes the name have to exist.
TEST(PlatformFiles, ConfinedNamesCannotLeaveTheirRoot) {
    CTempFolder tmp;
    CTempFolder outside("outside");
    tmp.put("root/sub/in.txt", "in");
    outside.put("secret.txt", "secret");
    // A link inside the root that points at another folder, used below to show that going through
    // it counts as leaving the root.
    fs::create_directory_symlink(outside.path(), tmp.path() / "root/link");
    const std::string root = engine(tmp, "/ROOT");
    std::string path;
    // The root itself is given in engine form and in the wrong case, and the relative name is
    // folded as well.
    EXPECT_EQ(CPlatformFiles::resolveInside(root, "SUB\\in.TXT", path, true), EPlatformError::none);
    EXPECT_EQ(path, (tmp.path() / "root/sub/in.txt").string());
    // A leading backslash means the root given here, not the root of the file system.
    EXPECT_EQ(CPlatformFiles::resolveInside(root, "\\sub\\in.txt", path, true), EPlatformError::none);
    EXPECT_EQ(CPlatformFiles::resolveInside(root, "sub\\..\\sub\\.\\in.txt", path, true),
              EPlatformError::none);
    EXPECT_EQ(CPlatformFiles::resolveInside(root, "new\\file.txt", path, false), EPlatformError::none);
    EXPECT_EQ(path, (tmp.path() / "root/new/file.txt").string());
    // The same name that was accepted when it need not exist is notFound when it must.
    EXPECT_EQ(CPlatformFiles::resolveInside(root, "new\\file.txt", path, true), EPlatformError::notFound);

    // Each of these names leaves the root: by '..', through a drive letter, or through the link.
    // This holds even when the last part does not exist ("LINK\new.txt") and when the name is the
    // link itself.
    for (const char* escaping : {"..\\x.txt", "sub\\..\\..\\x.txt", "..", "C:\\x.txt", "link\\secret.txt",
                                 "LINK\\new.txt", "link"}) {
        // Streaming the name into the failure message shows which case broke.
        EXPECT_EQ(CPlatformFiles::resolveInside(root, escaping, path, false), EPlatformError::escapesRoot)
            << escaping;
    }
}

// Checks drive letters, which exist only once setDrive maps them to a folder. The test starts from
// clearDrives so that no earlier mapping leaks in.
TEST(PlatformFiles, DriveLettersComeFromConfiguration) {
    CTempFolder tmp;
    auto real = tmp.put("cd/Dane/x.img", "x");
    std::string path;
    CPlatformFiles::clearDrives();
    EXPECT_EQ(CPlatformFiles::resolve("E:\\Dane\\x.img", path), EPlatformError::noDrive);
    EXPECT_EQ(CPlatformFiles::driveType('E'), EDriveType::none);
    // cdromDrive returns 0 when no drive is of type cdrom.
    EXPECT_EQ(CPlatformFiles::cdromDrive(), 0);

    // A lowercase letter is accepted, and the lines below show it stored and reported as 'E'.
    ASSERT_EQ(CPlatformFiles::setDrive('e', engine(tmp, "/CD"), EDriveType::cdrom), EPlatformError::none);
    EXPECT_EQ(resolved("E:\\dane\\X.IMG"), real.string());
    // A drive letter with no backslash after it still resolves from the drive's folder, and '/'
    // also works as a separator.
    EXPECT_EQ(resolved("e:dane/x.img"), real.string());
    EXPECT_EQ(resolved("E:\\..\\..\\Dane\\x.img"), real.string()); // a drive's root is its top
    EXPECT_EQ(CPlatformFiles::driveType('E'), EDriveType::cdrom);
    EXPECT_EQ(CPlatformFiles::cdromDrive(), 'E');
    EXPECT_EQ(CPlatformFiles::driveTypeOf("e:\\anything"), EDriveType::cdrom);
    // A native name under the mapped folder counts as on that drive, and the match ignores case
    // ("cd" against "CD").
    EXPECT_EQ(CPlatformFiles::driveTypeOf(engine(tmp, "/cd/Dane")), EDriveType::cdrom);
    // "/cdrom" starts with the same characters as "/cd" but is not inside it, so it is reported as
    // fixed.
    EXPECT_EQ(CPlatformFiles::driveTypeOf(engine(tmp, "/cdrom")), EDriveType::fixed);
    EXPECT_EQ(CPlatformFiles::driveTypeOf(tmp.str()), EDriveType::fixed);
    EXPECT_EQ(CPlatformFiles::driveTypeOf(""), EDriveType::none);
    // A drive's target may not itself be a drive-letter name, and a drive letter must be a letter.
    EXPECT_EQ(CPlatformFiles::setDrive('F', "C:\\x", EDriveType::fixed), EPlatformError::invalidName);
    EXPECT_EQ(CPlatformFiles::setDrive('1', "/", EDriveType::fixed), EPlatformError::invalidName);

    fs::remove_all(tmp.path() / "cd");
    // The drive is still mapped after its folder is removed, so the error is notFound rather than
    // noDrive.
    EXPECT_EQ(CPlatformFiles::resolve("E:\\Dane\\x.img", path), EPlatformError::notFound);
    // Clears the drives so that later tests see none.
    CPlatformFiles::clearDrives();
    EXPECT_EQ(CPlatformFiles::cdromDrive(), 0);
}

// Checks that relative names start at the folder set by changeWorkingFolder, which itself resolves
// "game" to the real "Game".
TEST(PlatformFiles, RelativeNamesStartAtTheWorkingFolder) {
    CTempFolder tmp;
    auto real = tmp.put("Game/Dane/a.txt");
    // The working folder is process-wide, so it is saved here and put back at the end.
    std::string previous = fs::current_path().string();
    ASSERT_EQ(CPlatformFiles::changeWorkingFolder(engine(tmp, "/game")), EPlatformError::none);
    EXPECT_EQ(resolved("dane\\A.TXT"), real.string());
    // The ".." climbs from Game back to the temp folder, and "GAME" comes back down again.
    EXPECT_EQ(resolved("..\\GAME\\dane\\a.txt"), real.string());
    // workingFolder reports the engine form of the native path, not the spelling that was passed
    // in.
    EXPECT_EQ(CPlatformFiles::workingFolder(), CPlatformFiles::toEngineName((tmp.path() / "Game").string()));
    fs::current_path(previous);
}

// Checks text-mode reading, which turns CR LF into LF, keeps a lone CR, and stops at byte 0x1A.
TEST(PlatformFiles, TextModeFoldsLineEndsAndStopsAtCtrlZ) {
    CTempFolder tmp;
    // Traces as follows: "c\rd" keeps its lone CR; "\r\r\n" becomes "\r\n" because only the second
    // CR has an LF after it; and the final CR stays because the file ends there.
    tmp.put("t.txt", std::string("a\r\nbb\r\n\r\nc\rd\r\r\nlast\r"));
    CPlatformFile file;
    ASSERT_EQ(file.open(engine(tmp, "/T.TXT"), EOpenMode::read, true), EPlatformError::none);
    EXPECT_EQ(readAllText(file), "a\nbb\n\nc\rd\r\nlast\r");
    EXPECT_TRUE(file.eof());
    // tell reaches size once everything has been read, even though fewer bytes came out than the
    // file holds.
    EXPECT_EQ(file.tell(), file.size());

    // A seek origin of 0 is the start, 1 is the current position and 2 is the end, as the calls in
    // these tests show.
    ASSERT_TRUE(file.seek(0, 0));
    std::string line;
    std::vector<std::string> lines;
    while (file.readLine(line, 100)) lines.push_back(line);
    // Lines end only at LF and keep it, so "c\rd\r\n" is one line, and the final "last\r" is
    // returned without an LF.
    EXPECT_EQ(lines, (std::vector<std::string>{"a\n", "bb\n", "\n", "c\rd\r\n", "last\r"}));
    ASSERT_TRUE(file.seek(0, 0));
    // A limit of 1 stops the line after one character and still reports success.
    EXPECT_TRUE(file.readLine(line, 1));
    EXPECT_EQ(line, "a");

    // Binary mode leaves every byte alone.
    ASSERT_EQ(file.open(engine(tmp, "/t.txt"), EOpenMode::read, false), EPlatformError::none);
    // open works on a file object that is already open. In binary mode all 22 bytes come back
    // unchanged.
    EXPECT_EQ(readAllText(file), "a\r\nbb\r\n\r\nc\rd\r\r\nlast\r");

    // Puts the 0x1A byte directly after a CR LF, so text mode yields only "one\n" and "two" is
    // never read.
    tmp.put("z.txt", std::string("one\r\n\x1Atwo"));
    ASSERT_EQ(file.open(engine(tmp, "/z.txt"), EOpenMode::read, true), EPlatformError::none);
    EXPECT_EQ(readAllText(file), "one\n");
    EXPECT_TRUE(file.eof());
    ASSERT_EQ(file.open(engine(tmp, "/z.txt"), EOpenMode::read, false), EPlatformError::none);
    EXPECT_EQ(readAllText(file), std::string("one\r\n\x1Atwo"));
}

// Checks open modes and positions. read and update need an existing file, write creates or
// truncates, and append always writes at the end.
TEST(PlatformFiles, OpenModesAndPositions) {
    CTempFolder tmp;
    const std::string name = engine(tmp, "/F.bin");
    CPlatformFile file;
    EXPECT_EQ(file.open(name, EOpenMode::read), EPlatformError::notFound);
    EXPECT_EQ(file.open(name, EOpenMode::update), EPlatformError::notFound);
    EXPECT_FALSE(file.isOpen());
    // A file that is not open reports -1 for size and tell, and read returns 0 without touching
    // the null buffer.
    EXPECT_EQ(file.size(), -1);
    EXPECT_EQ(file.tell(), -1);
    EXPECT_EQ(file.read(nullptr, 4), 0u);

    ASSERT_EQ(file.open(name, EOpenMode::write), EPlatformError::none);
    EXPECT_EQ(file.write("hello world", 11), 11u);
    // size already counts the 11 bytes that are still buffered.
    EXPECT_EQ(file.size(), 11); // before any flush
    ASSERT_TRUE(file.seek(6, 0));
    char buffer[16] = {};
    EXPECT_EQ(file.read(buffer, 5), 5u); // reading after writing needs no care from the caller
    EXPECT_EQ(std::string(buffer, 5), "world");
    // After the read the position is 11, the end, so "!" extends the file to "hello world!".
    EXPECT_EQ(file.write("!", 1), 1u);
    EXPECT_EQ(file.close(), EPlatformError::none);
    EXPECT_EQ(readNative(tmp.path() / "F.bin"), "hello world!");

    ASSERT_EQ(file.open(name, EOpenMode::update), EPlatformError::none);
    // Update mode keeps the contents and starts at position 0, so "J" overwrites "H".
    EXPECT_EQ(file.write("J", 1), 1u);
    ASSERT_TRUE(file.seek(-1, 2));
    EXPECT_EQ(file.read(buffer, 10), 1u);
    EXPECT_EQ(buffer[0], '!');
    // From the end position of 12, moving back 100 would go before the start, so the seek is
    // refused; an origin of 7 is not one of the three allowed values.
    EXPECT_FALSE(file.seek(-100, 1));
    EXPECT_FALSE(file.seek(0, 7));
    file.close();
    EXPECT_EQ(readNative(tmp.path() / "F.bin"), "Jello world!");

    ASSERT_EQ(file.open(name, EOpenMode::append), EPlatformError::none);
    // The seek to 0 succeeds, yet the write still lands at the end, as the expected contents show.
    ASSERT_TRUE(file.seek(0, 0));
    file.write("?", 1);
    file.close();
    EXPECT_EQ(readNative(tmp.path() / "F.bin"), "Jello world!?");

    ASSERT_EQ(file.open(name, EOpenMode::write), EPlatformError::none);
    EXPECT_EQ(file.size(), 0);
    // Move construction takes the open file, and the source reports itself closed afterwards.
    CPlatformFile moved(std::move(file));
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(moved.isOpen());
    moved.close();

    fs::create_directory(tmp.path() / "Folder");
    // The folder was made as "Folder". It is found through "folder" and refused with isFolder, in
    // both read and write mode.
    EXPECT_EQ(file.open(engine(tmp, "/folder"), EOpenMode::read), EPlatformError::isFolder);
    EXPECT_EQ(file.open(engine(tmp, "/folder"), EOpenMode::write), EPlatformError::isFolder);
    // Write mode does not create missing parent folders.
    EXPECT_EQ(file.open(engine(tmp, "/missing/x.txt"), EOpenMode::write), EPlatformError::notFound);
}

// Checks openRange(name, start, length), which presents bytes from start up to start+length as a
// file of its own.
TEST(PlatformFiles, RangesReadAsWholeFiles) {
    CTempFolder tmp;
    // The file is 16 bytes long: "HEAD" (4), "ab\r\ncd\r" (7) and "\ntail" (5). A range of 4 and 7
    // covers exactly the middle piece.
    tmp.put("pack.bin", std::string("HEAD"
                                    "ab\r\ncd\r"
                                    "\ntail"));
    const std::string name = engine(tmp, "/PACK.BIN");
    CPlatformFile file;
    ASSERT_EQ(file.openRange(name, 4, 7), EPlatformError::none);
    EXPECT_EQ(file.size(), 7);
    EXPECT_EQ(file.tell(), 0);
    char buffer[32] = {};
    // Asking for 32 bytes yields 7, because a read never goes past the end of the range.
    EXPECT_EQ(file.read(buffer, 32), 7u);
    EXPECT_EQ(std::string(buffer, 7), "ab\r\ncd\r");
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.tell(), 7);
    EXPECT_EQ(file.read(buffer, 1), 0u);

    // Positions are the range's own; nothing before its start is reachable.
    ASSERT_TRUE(file.seek(-3, 2));
    // A successful seek clears the end-of-file state.
    EXPECT_FALSE(file.eof());
    // seek(-3, 2) lands on range position 4, where "cd\r" begins, so the read returns "cd".
    EXPECT_EQ(file.read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "cd");
    EXPECT_FALSE(file.eof()); // the last byte is still there
    // A negative position from the start is refused. From the current position of 6, moving back
    // 10 would also go below 0.
    EXPECT_FALSE(file.seek(-1, 0));
    EXPECT_FALSE(file.seek(-10, 1));
    ASSERT_TRUE(file.seek(2, 0));
    EXPECT_EQ(file.tell(), 2);
    // A range is opened for reading only, so write returns 0.
    EXPECT_EQ(file.write("x", 1), 0u);

    // Text mode folds inside the range; a CR on its last byte stays, whatever follows it in the file.
    ASSERT_EQ(file.openRange(name, 4, 7, true), EPlatformError::none);
    std::string line;
    std::vector<std::string> lines;
    while (file.readLine(line, 100)) lines.push_back(line);
    // "ab\r\n" folds to "ab\n". The range ends on a CR, and the LF after it at file offset 11 lies
    // outside the range, so the CR stays.
    EXPECT_EQ(lines, (std::vector<std::string>{"ab\n", "cd\r"}));
    EXPECT_TRUE(file.eof());

    // An empty range and ranges that leave the file.
    ASSERT_EQ(file.openRange(name, 16, 0), EPlatformError::none);
    // Start 16 with length 0 ends exactly at the end of the file, so the range is allowed and
    // simply empty.
    EXPECT_EQ(file.read(buffer, 4), 0u);
    EXPECT_TRUE(file.eof());
    // 11 + 6 = 17 is past the 16-byte file, so the result is corrupt and the file is left closed.
    EXPECT_EQ(file.openRange(name, 11, 6), EPlatformError::corrupt);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.openRange(name, 17, 0), EPlatformError::corrupt);
    EXPECT_EQ(file.openRange(name, -1, 2), EPlatformError::corrupt);
    // A missing file reports notFound, which takes priority over any check of the range.
    EXPECT_EQ(file.openRange(engine(tmp, "/none"), 0, 0), EPlatformError::notFound);

    // Opening the whole file again forgets the range.
    ASSERT_EQ(file.open(name, EOpenMode::read), EPlatformError::none);
    // A plain open afterwards sees all 16 bytes again.
    EXPECT_EQ(file.size(), 16);
}

// Checks readWholeFile, fileSize, modificationTime and isFolder.
TEST(PlatformFiles, WholeFilesSizesAndTimes) {
    CTempFolder tmp;
    // Builds the content with an explicit length so that the NUL bytes count.
    tmp.put("d.bin", std::string("\0\1\2\3", 4));
    std::vector<uint8_t> data;
    ASSERT_EQ(CPlatformFiles::readWholeFile(engine(tmp, "/D.BIN"), data), EPlatformError::none);
    EXPECT_EQ(data, (std::vector<uint8_t>{0, 1, 2, 3}));
    // A limit of 3 below the file's 4 bytes gives tooLarge, and the next line shows the output
    // vector was emptied.
    EXPECT_EQ(CPlatformFiles::readWholeFile(engine(tmp, "/d.bin"), data, 3), EPlatformError::tooLarge);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(CPlatformFiles::readWholeFile(tmp.str(), data), EPlatformError::isFolder);
    EXPECT_EQ(CPlatformFiles::readWholeFile(engine(tmp, "/none"), data), EPlatformError::notFound);

    int64_t size = -1, seconds = 0;
    EXPECT_EQ(CPlatformFiles::fileSize(engine(tmp, "/d.BIN"), size), EPlatformError::none);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(CPlatformFiles::fileSize(tmp.str(), size), EPlatformError::isFolder);
    // Moves the file's time 400 days back.
    fs::last_write_time(tmp.path() / "d.bin",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    EXPECT_EQ(CPlatformFiles::modificationTime(engine(tmp, "/D.bin"), seconds), EPlatformError::none);
    EXPECT_GT(seconds, 1000000000);
    // The seconds count on the same scale as std::time, and must come out at least 300 days before
    // now, which leaves a margin around the 400 days set above.
    EXPECT_LT(seconds, static_cast<int64_t>(std::time(nullptr)) - 24 * 3600 * 300);
    EXPECT_TRUE(CPlatformFiles::isFolder(tmp.str()));
    EXPECT_FALSE(CPlatformFiles::isFolder(engine(tmp, "/d.bin")));
}

// Checks that listings come sorted by code page byte value, so capitals sort before small letters.
TEST(PlatformFiles, ListingsAreSortedInCodePageOrder) {
    CTempFolder tmp;
    for (const char* n : {"b.txt", "A.txt", "a.TXT", "\xC5\x82.txt", "Z.wav", "c"})
        tmp.put(std::string("l/") + n, "1");
    fs::create_directory(tmp.path() / "l/sub.d");
    std::vector<SFolderEntry> entries;
    ASSERT_EQ(CPlatformFiles::listFolder(engine(tmp, "/L"), "", entries), EPlatformError::none);
    EXPECT_EQ(names(entries),
              (std::vector<std::string>{"A.txt", "Z.wav", "a.TXT", "b.txt", "c", "sub.d", "\xB3.txt"}));
    EXPECT_TRUE(entries[5].isFolder);
    // entries[5] is the folder "sub.d", listed with size 0, while "A.txt" holds the 1 byte written
    // by put.
    EXPECT_EQ(entries[5].size, 0);
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_EQ(entries[0].size, 1);

    // The pattern matches without regard to case, so "a.TXT" is listed, and "c", "Z.wav" and
    // "sub.d" are left out.
    ASSERT_EQ(CPlatformFiles::listFolder(engine(tmp, "/l"), "*.txt", entries), EPlatformError::none);
    EXPECT_EQ(names(entries), (std::vector<std::string>{"A.txt", "a.TXT", "b.txt", "\xB3.txt"}));
    // The pattern is in code page bytes, and it matches the converted name of the UTF-8 file.
    ASSERT_EQ(CPlatformFiles::listFolder(engine(tmp, "/l"), "\xA3*", entries), EPlatformError::none);
    EXPECT_EQ(names(entries), (std::vector<std::string>{"\xB3.txt"}));
    // With the last argument set to true, "." and ".." come first, so the 7 entries become 9.
    ASSERT_EQ(CPlatformFiles::listFolder(engine(tmp, "/l"), "*.*", entries, true), EPlatformError::none);
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[0].name, ".");
    EXPECT_EQ(entries[1].name, "..");
    EXPECT_TRUE(entries[1].isFolder);
    // "?" matches only the one-character name "c".
    ASSERT_EQ(CPlatformFiles::listFolder(engine(tmp, "/l"), "?", entries), EPlatformError::none);
    EXPECT_EQ(names(entries), (std::vector<std::string>{"c"}));

    EXPECT_EQ(CPlatformFiles::listFolder(engine(tmp, "/l/b.txt"), "", entries), EPlatformError::notFolder);
    EXPECT_EQ(CPlatformFiles::listFolder(engine(tmp, "/nothing"), "", entries), EPlatformError::notFound);
}

// Checks matchesWildcard, which ignores letter case, treats a trailing ".*" as also matching a
// name with no dot, and requires each '?' to consume exactly one character.
TEST(PlatformFiles, Wildcards) {
    EXPECT_TRUE(CPlatformFiles::matchesWildcard("abc", "*"));
    EXPECT_TRUE(CPlatformFiles::matchesWildcard("abc", "*.*"));
    EXPECT_TRUE(CPlatformFiles::matchesWildcard("a.b.c", "*.*"));
    EXPECT_TRUE(CPlatformFiles::matchesWildcard("A", "a.*"));
    EXPECT_TRUE(CPlatformFiles::matchesWildcard("a.DLL", "A.*"));
    // "a.*" matches the base name "a" alone, not any name that merely starts with "a".
    EXPECT_FALSE(CPlatformFiles::matchesWildcard("ab", "a.*"));
    EXPECT_TRUE(CPlatformFiles::matchesWildcard("Scene.WAV", "*.wav"));
    // The pattern must match through to the end of the name, so "*.wav" does not match "wave".
    EXPECT_FALSE(CPlatformFiles::matchesWildcard("Scene.wave", "*.wav"));
    EXPECT_TRUE(CPlatformFiles::matchesWildcard("ab", "??"));
    EXPECT_FALSE(CPlatformFiles::matchesWildcard("ab", "?"));
    // '?' needs a character to consume, whereas '*' also matches an empty name.
    EXPECT_FALSE(CPlatformFiles::matchesWildcard("", "?"));
    EXPECT_TRUE(CPlatformFiles::matchesWildcard("", "*"));
    // Code page letters match each other without regard to case, just as ASCII letters do.
    EXPECT_TRUE(CPlatformFiles::matchesWildcard(std::string("\xB3\xF3") + "d\x9F", "\xA3\xD3*"));
    EXPECT_TRUE(CPlatformFiles::matchesWildcard("aXbXc", "a*b*c"));
    EXPECT_FALSE(CPlatformFiles::matchesWildcard("aXbXd", "a*b*c"));
    // Many stars over a long name stay quick.
    EXPECT_FALSE(CPlatformFiles::matchesWildcard(std::string(5000, 'a'), std::string(50, '*') + "b"));
}

// Checks createFolder, copyFile, renameEntry, removeFile and removeFolderTree, all reached through
// names in mixed case.
TEST(PlatformFiles, FoldersCopiesAndRenames) {
    CTempFolder tmp;
    CTempFolder outside("outside");
    outside.put("keep.txt", "keep");
    // Creates every missing level in one call.
    EXPECT_EQ(CPlatformFiles::createFolder(engine(tmp, "/a/B/c")), EPlatformError::none);
    // Returns none when the folder already exists, even under a different case.
    EXPECT_EQ(CPlatformFiles::createFolder(engine(tmp, "/A/b/C")), EPlatformError::none); // already there
    EXPECT_TRUE(fs::is_directory(tmp.path() / "a/B/c"));
    tmp.put("a/f.txt", "data");
    EXPECT_EQ(CPlatformFiles::createFolder(engine(tmp, "/a/F.txt")), EPlatformError::exists);
    // A file in the middle of the name gives notFolder, while a file with the folder's own name
    // gives exists.
    EXPECT_EQ(CPlatformFiles::createFolder(engine(tmp, "/a/f.txt/x")), EPlatformError::notFolder);

    // The third argument set to true refuses an existing target, as the next call shows; here the
    // target is new and becomes "Copy.txt" inside the existing "B".
    EXPECT_EQ(CPlatformFiles::copyFile(engine(tmp, "/A/F.TXT"), engine(tmp, "/a/b/Copy.txt"), true),
              EPlatformError::none);
    EXPECT_EQ(readNative(tmp.path() / "a/B/Copy.txt"), "data");
    EXPECT_EQ(CPlatformFiles::copyFile(engine(tmp, "/a/f.txt"), engine(tmp, "/a/b/copy.TXT"), true),
              EPlatformError::exists);
    tmp.put("a/f.txt", "newer");
    // With false the copy replaces the existing "Copy.txt", which is reached through a different
    // case.
    EXPECT_EQ(CPlatformFiles::copyFile(engine(tmp, "/a/f.txt"), engine(tmp, "/a/b/copy.TXT"), false),
              EPlatformError::none);
    EXPECT_EQ(readNative(tmp.path() / "a/B/Copy.txt"), "newer");
    // The target folds to the source file, so even with replacing allowed the copy is refused with
    // exists.
    EXPECT_EQ(CPlatformFiles::copyFile(engine(tmp, "/a/f.txt"), engine(tmp, "/A/F.txt"), false),
              EPlatformError::exists);
    EXPECT_EQ(readNative(tmp.path() / "a/f.txt"), "newer"); // never truncated by copying onto itself
    EXPECT_EQ(CPlatformFiles::copyFile(engine(tmp, "/a/none"), engine(tmp, "/a/x"), false),
              EPlatformError::notFound);
    EXPECT_EQ(CPlatformFiles::copyFile(engine(tmp, "/a/b"), engine(tmp, "/a/x"), false),
              EPlatformError::isFolder);

    // Without the replace flag, renaming onto an existing file gives exists; with it set, the next
    // call replaces that file.
    EXPECT_EQ(CPlatformFiles::renameEntry(engine(tmp, "/a/f.txt"), engine(tmp, "/a/b/copy.txt")),
              EPlatformError::exists);
    EXPECT_EQ(CPlatformFiles::renameEntry(engine(tmp, "/a/f.txt"), engine(tmp, "/a/b/copy.txt"), true),
              EPlatformError::none);
    EXPECT_EQ(readNative(tmp.path() / "a/B/Copy.txt"), "newer");
    // Only the letter case changes.
    EXPECT_EQ(CPlatformFiles::renameEntry(engine(tmp, "/a/b/copy.txt"), engine(tmp, "/a/b/COPY.TXT")),
              EPlatformError::none);
    // A rename that changes only letter case is carried out on disk, not skipped as a rename onto
    // itself.
    EXPECT_TRUE(fs::exists(tmp.path() / "a/B/COPY.TXT"));
    EXPECT_FALSE(fs::exists(tmp.path() / "a/B/Copy.txt"));
    EXPECT_EQ(CPlatformFiles::renameEntry(engine(tmp, "/a/b"), engine(tmp, "/a/Moved")),
              EPlatformError::none);
    // The contents travel with the renamed folder, and lookups through the old folder name fail.
    EXPECT_TRUE(CPlatformFiles::exists(engine(tmp, "/a/moved/copy.txt")));
    EXPECT_FALSE(CPlatformFiles::exists(engine(tmp, "/a/b/copy.txt")));

    // Removing a tree removes a link inside it, not what the link points at.
    fs::create_directory_symlink(outside.path(), tmp.path() / "a/Moved/link");
    // removeFile refuses a folder, and removeFolderTree refuses a file.
    EXPECT_EQ(CPlatformFiles::removeFile(engine(tmp, "/a/moved")), EPlatformError::isFolder);
    EXPECT_EQ(CPlatformFiles::removeFolderTree(engine(tmp, "/a/moved/copy.txt")), EPlatformError::notFolder);
    EXPECT_EQ(CPlatformFiles::removeFolderTree(engine(tmp, "/A")), EPlatformError::none);
    EXPECT_FALSE(fs::exists(tmp.path() / "a"));
    EXPECT_EQ(readNative(outside.path() / "keep.txt"), "keep");
    // Removing the tree a second time reports notFound.
    EXPECT_EQ(CPlatformFiles::removeFolderTree(engine(tmp, "/A")), EPlatformError::notFound);

    // A name gone wrong must not take the user's home with it (checked on a stand-in home).
    tmp.put("home/file.txt");
    // Points HOME at a folder inside the temp folder for the rest of this test.
    KavirelTest::CScopedEnv home("HOME", (tmp.path() / "home").c_str());
    // The folder named by HOME, given here with a trailing separator, is refused with
    // accessDenied, and the file inside it survives.
    EXPECT_EQ(CPlatformFiles::removeFolderTree(engine(tmp, "/home/")), EPlatformError::accessDenied);
    EXPECT_TRUE(fs::exists(tmp.path() / "home/file.txt"));
}

// Checks the user data and config folders taken from XDG variables, the program, temp and working
// folders, and toEngineName.
TEST(PlatformFiles, SpecialFoldersAndEngineNames) {
    {
        KavirelTest::CScopedEnv data("XDG_DATA_HOME", "/srv/data/");
        KavirelTest::CScopedEnv config("XDG_CONFIG_HOME", (std::string("/srv/\xC5\x82") + "conf").c_str());
        // The trailing slash of XDG_DATA_HOME is dropped, a fixed folder name is added, and the
        // result comes back in engine form.
        EXPECT_EQ(CPlatformFiles::userDataFolder(), "\\srv\\data\\kavirel");
        // The UTF-8 part of XDG_CONFIG_HOME comes back in code page form.
        EXPECT_EQ(CPlatformFiles::userConfigFolder(), std::string("\\srv\\\xB3") + "conf\\kavirel");
        // A relative XDG_DATA_HOME is ignored, and an unset XDG_CONFIG_HOME leads to the fallbacks
        // under HOME, which are checked only when HOME is absolute.
        setenv("XDG_DATA_HOME", "relative/ignored", 1);
        unsetenv("XDG_CONFIG_HOME");
        std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
        if (!home.empty() && home[0] == '/') {
            EXPECT_EQ(CPlatformFiles::userDataFolder(),
                      CPlatformFiles::toEngineName(home + "/.local/share/kavirel"));
            EXPECT_EQ(CPlatformFiles::userConfigFolder(),
                      CPlatformFiles::toEngineName(home + "/.config/kavirel"));
        }
    }

    EXPECT_TRUE(CPlatformFiles::isFolder(CPlatformFiles::programFolder()));
    EXPECT_TRUE(CPlatformFiles::isFolder(CPlatformFiles::tempFolder()));
    EXPECT_TRUE(CPlatformFiles::isFolder(CPlatformFiles::workingFolder()));

    // Turns '/' into backslashes, collapses the doubled separator, drops the trailing one and
    // converts UTF-8 to the code page.
    EXPECT_EQ(CPlatformFiles::toEngineName("/home/\xC5\x82ukasz//x/"), "\\home\\\xB3ukasz\\x");
    // A name code page 1250 cannot hold stays in its own bytes, and still finds its entry.
    EXPECT_EQ(CPlatformFiles::toEngineName("/a/\xE2\x82\xBD"), "\\a\\\xE2\x82\xBD");
    // The root becomes a single backslash and is not dropped as though it were a trailing
    // separator.
    EXPECT_EQ(CPlatformFiles::toEngineName("/"), "\\");
    CTempFolder tmp;
    auto rouble = tmp.put("\xE2\x82\xBD/\xC5\x82.txt");
    // A folder name with no code page form survives the round trip through toEngineName and
    // resolve unchanged.
    EXPECT_EQ(resolved(CPlatformFiles::toEngineName(rouble.string())), rouble.string());
}

// Writers of one file take its one temporary in turn: one a writer killed mid-write leaves is taken over by
// the next write, so they never pile up, and a writer that waited while the holder renamed it over the file
// takes a new one rather than writing into the file.
TEST(PlatformFiles, WholeFileWritesTakeTheFilesOneTemporaryInTurn) {
    CTempFolder tmp;
    tmp.put("f.dat", "old");
    const std::string name = engine(tmp, "/f.dat");
    // Each round leaves a killed child holding the temporary. After both rounds there is still
    // exactly one "f.dat.tmp" and f.dat still says "old", so the second round reused the first
    // round's leftover instead of adding another.
    for (int round = 0; round < 2; ++round) {
        int ready[2];
        // The child writes 'y' or 'n' only after it holds the temporary and has flushed to it. The
        // parent blocks on read until then, so the kill never comes before the temporary exists.
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            CPlatformFile file;
            const bool writing = file.openTemporary(name) == EPlatformError::none &&
                                 file.write("half", 4) == 4 && file.flush();
            // pause waits for the SIGKILL. _exit runs only if the pipe write fails, and it skips
            // destructors and exit handlers in the forked copy.
            if (write(ready[1], writing ? "y" : "n", 1) == 1) pause();
            _exit(1);
        }
        char done = 0;
        EXPECT_EQ(read(ready[0], &done, 1), 1);
        // SIGKILL gives the child no chance to remove its temporary, and waitpid then reaps it.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ready[0]);
        close(ready[1]);
        EXPECT_EQ(done, 'y');
        EXPECT_EQ(temporariesIn(tmp.path()), std::vector<std::string>{"f.dat.tmp"});
        EXPECT_EQ(readNative(tmp.path() / "f.dat"), "old");
    }
    CPlatformFile holder;
    // The holder keeps the temporary open and uncommitted while another writer tries for it.
    ASSERT_EQ(holder.openTemporary(name), EPlatformError::none);
    EXPECT_EQ(holder.write("first", 5), 5u);
    struct stat held;
    // Records the inode of the held temporary, so that lockAwaited can look for a flock waiting on
    // that very file.
    ASSERT_EQ(stat((tmp.path() / "f.dat.tmp").c_str(), &held), 0);
    // Starts as ioError, so if the waiter never finishes its work the final check fails.
    EPlatformError waited = EPlatformError::ioError;
    // The waiter blocks in openTemporary until the holder is done, then writes "second" and
    // commits. It records either the open's error or the commit's.
    std::thread waiter([&] {
        CPlatformFile file;
        waited = file.openTemporary(name);
        if (waited == EPlatformError::none) waited = file.write("second", 6) == 6 ? file.commit() : waited;
    });
    bool awaited = false;
    // Polls up to 500 times at 10 ms intervals, about five seconds, for the waiter's flock to
    // appear in /proc/locks.
    for (int i = 0; i < 500 && !(awaited = lockAwaited(held.st_ino)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(awaited) << "the second writer never waited for the temporary";
    // One that does not wait takes a name of its own at once, leaving the held one alone.
    CPlatformFile eager;
    // Called with these arguments, openTemporary returns at once under a different name, as the
    // next line checks.
    ASSERT_EQ(eager.openTemporary(name, ".tmp", false, false), EPlatformError::none);
    EXPECT_NE(eager.path(), (tmp.path() / "f.dat.tmp").string());
    EXPECT_EQ(eager.close(), EPlatformError::none);
    // The holder's "first" replaces f.dat. The final "second" shows that the waiter, after the
    // rename, took a fresh temporary and committed after the holder.
    EXPECT_EQ(holder.commit(), EPlatformError::none);
    waiter.join();
    EXPECT_EQ(waited, EPlatformError::none);
    EXPECT_EQ(readNative(tmp.path() / "f.dat"), "second");
    // No temporary of any name is left behind.
    EXPECT_TRUE(temporariesIn(tmp.path()).empty());

    // A link lying at the temporary's name is not written through: the write takes a name of its own.
    fs::create_symlink(tmp.path() / "victim", tmp.path() / "g.dat.tmp");
    CPlatformFile file;
    // A symlink lies at the temporary's name. The next lines show the write lands in g.dat and
    // never creates the link's target.
    ASSERT_EQ(file.openTemporary(engine(tmp, "/g.dat")), EPlatformError::none);
    EXPECT_EQ(file.write("g", 1), 1u);
    EXPECT_EQ(file.commit(), EPlatformError::none);
    EXPECT_EQ(readNative(tmp.path() / "g.dat"), "g");
    EXPECT_FALSE(fs::exists(tmp.path() / "victim"));
    // Removes the link so that later counts of temporaries stay exact.
    fs::remove(tmp.path() / "g.dat.tmp");
    // Nor is a hard link: the file its other name shows keeps its content.
    tmp.put("other", "kept");
    // "other" and "h.dat.tmp" share one inode, so writing into the temporary's file would show up
    // in "other"; it still says "kept" afterwards.
    fs::create_hard_link(tmp.path() / "other", tmp.path() / "h.dat.tmp");
    ASSERT_EQ(file.openTemporary(engine(tmp, "/h.dat")), EPlatformError::none);
    EXPECT_EQ(file.write("h", 1), 1u);
    EXPECT_EQ(file.commit(), EPlatformError::none);
    EXPECT_EQ(readNative(tmp.path() / "h.dat"), "h");
    EXPECT_EQ(readNative(tmp.path() / "other"), "kept");
    fs::remove(tmp.path() / "h.dat.tmp");
    fs::remove(tmp.path() / "other");
    // One that cannot be put in place (a folder has the name), or is closed uncommitted, leaves no temporary.
    fs::create_directory(tmp.path() / "d");
    // The target "d" is a folder, so the commit cannot put the temporary in place, and the empty
    // listing at the end shows it removed nonetheless.
    ASSERT_EQ(file.openTemporary(engine(tmp, "/d")), EPlatformError::none);
    EXPECT_NE(file.commit(), EPlatformError::none);
    ASSERT_EQ(file.openTemporary(name), EPlatformError::none);
    EXPECT_EQ(file.write("dropped", 7), 7u);
    // Closing without commit discards the seven bytes and leaves f.dat as "second".
    EXPECT_EQ(file.close(), EPlatformError::none);
    EXPECT_EQ(readNative(tmp.path() / "f.dat"), "second");
    EXPECT_TRUE(temporariesIn(tmp.path()).empty());

    // A kept file's replacement and a copy take over what a killed writer left as well.
    tmp.put("f.dat.tmp", "stale");
    // A second leftover with another suffix, which the kept-file replacement or the copy below
    // must also clear away.
    tmp.put("f.dat.kvtmp", "stale");
    CPlatformKeptFile kept;
    // replace writes the whole contents of f.dat at once, even though stale temporaries lie at
    // both names.
    EXPECT_EQ(kept.replace(name, "kept", 4), EPlatformError::none);
    EXPECT_EQ(readNative(tmp.path() / "f.dat"), "kept");
    // Copying onto an existing f.dat replaces its content, and the checks after it show no
    // leftover remains.
    EXPECT_EQ(CPlatformFiles::copyFile(engine(tmp, "/g.dat"), name, false), EPlatformError::none);
    EXPECT_EQ(readNative(tmp.path() / "f.dat"), "g");
    EXPECT_TRUE(temporariesIn(tmp.path()).empty());
    EXPECT_FALSE(fs::exists(tmp.path() / "f.dat.kvtmp"));
}
