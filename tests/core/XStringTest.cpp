/*
 * Tests CXString: its capacity rules on construction, copy, assignment, appending and moving, and
 * growth clamped at maxLength. They also cover byte-wise case mapping over a fixed list of pairs,
 * comparison and affixes, piece extraction with clamped bounds, searching, editing, wildcard
 * matching, numeric and geometric parsing, and Format. Capacity expectations follow one rule: a
 * text shorter than 32 gets 32, a longer one its length plus 32. Appending either doubles the
 * capacity or takes the new length plus the spare. CAllocationCount bounds the number of
 * allocations so repeated appends stay logarithmic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Containers.h"
#include "core/XString.h"
#include "harness/AllocationCount.h"

using namespace KavirelDLL;
using KavirelTest::CAllocationCount;

namespace {

// Takes GetLength bytes from the buffer instead of stopping at a zero byte, so the comparisons see
// exactly the length the string reports.
std::string bytes(const CXString& s) {
    return std::string(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

} // namespace

TEST(XStringCapacity, ConstructionFollowsTheTextLength) {
    // Fewer than 32 characters gets 32, otherwise length plus 32; 100 characters gives 132. A null
    // pointer is treated as empty.
    EXPECT_EQ(CXString().GetCapacity(), 32);
    EXPECT_EQ(CXString(static_cast<const char*>(nullptr)).GetCapacity(), 32);
    EXPECT_EQ(CXString(std::string(31, 'a').c_str()).GetCapacity(), 32);
    EXPECT_EQ(CXString(std::string(32, 'a').c_str()).GetCapacity(), 64);
    EXPECT_EQ(CXString(std::string(100, 'a').c_str()).GetCapacity(), 132);

    CXString big(std::string(100, 'a').c_str());
    // After left(3) the text is 3 characters, but the copy takes the source's capacity of 132, not
    // a size fitted to the text.
    big.left(3);
    CXString copy(big);
    EXPECT_EQ(copy.GetCapacity(), 132);
    EXPECT_EQ(bytes(copy), "aaa");
}

TEST(XStringCapacity, AssignmentKeepsOrReplacesTheBuffer) {
    CXString wide(std::string(100, 'x').c_str()); // capacity 132
    CXString narrow("abc");                       // capacity 32
    narrow = wide;
    // Assignment from a longer source re-allocates to the source's length plus 32 (100 + 32), not
    // to the source's capacity.
    EXPECT_EQ(narrow.GetCapacity(), 132); // re-allocated: source length + 32
    wide = CXString("short");
    // Assigning a shorter text reuses the buffer, so the capacity stays 132.
    EXPECT_EQ(wide.GetCapacity(), 132); // kept
    EXPECT_EQ(bytes(wide), "short");

    CXString s;
    // The text must stay strictly below the capacity: 31 characters fit in 32, while 32 forces 64.
    s = std::string(31, 'b').c_str();
    EXPECT_EQ(s.GetCapacity(), 32);
    s = std::string(32, 'b').c_str();
    EXPECT_EQ(s.GetCapacity(), 64);
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.GetLength(), 32);

    CXString self("self");
    CXString& same = self;
    // Self-assignment, and assigning from a pointer into the string's own buffer, must copy before
    // the buffer is changed; "elf" comes from position 1 of "self".
    self = same;
    EXPECT_EQ(bytes(self), "self");
    self = self.GetBuffer() + 1; // text inside its own buffer
    EXPECT_EQ(bytes(self), "elf");
}

TEST(XStringCapacity, AppendingTextGrowsAtTheBoundary) {
    CXString s(std::string(20, 'a').c_str());
    // 20 + 11 = 31 is below 32, so no allocation.
    s += std::string(11, 'b').c_str(); // 31 < 32: in place
    EXPECT_EQ(s.GetCapacity(), 32);
    s += "c"; // 32 is not below 32
    EXPECT_EQ(s.GetCapacity(), 64);
    EXPECT_EQ(s.GetLength(), 32);

    CXString twice("abc");
    // Appending a string to itself must read the source before writing. With 20 + 20 = 40
    // characters the buffer is re-allocated mid-append, which must not lose the text being read.
    twice += twice;
    EXPECT_EQ(bytes(twice), "abcabc");
    CXString grow(std::string(20, 'z').c_str());
    grow += grow; // re-allocates while appending its own text
    EXPECT_EQ(bytes(grow), std::string(40, 'z'));
}

// Appended text that outgrows the buffer doubles it, or takes the new length and the spare when that is more.
TEST(XStringCapacity, AppendingTextDoublesTheCapacity) {
    CXString s(std::string(100, 'a').c_str()); // 132
    // 100 + 31 = 131 stays below 132, while one more character reaches 132 and doubles it to 264.
    s += std::string(31, 'b').c_str();         // 131 < 132: in place
    EXPECT_EQ(s.GetCapacity(), 132);
    s += CXString("c"); // 132 is not below 132
    EXPECT_EQ(s.GetCapacity(), 264);
    CXString small("abc");
    // 3 + 100 = 103 needs more than double 32, so the new length plus 32 spare is taken: 135.
    small += std::string(100, 'x').c_str();
    EXPECT_EQ(small.GetCapacity(), 135);
    EXPECT_EQ(bytes(small), "abc" + std::string(100, 'x'));

    // A copy and an assignment still size for the text alone.
    CXString copy(s);
    // A copy takes the source's capacity of 264, while assignment sizes by length: 132 + 32 = 164.
    EXPECT_EQ(copy.GetCapacity(), 264);
    CXString assigned;
    assigned = s;
    EXPECT_EQ(assigned.GetCapacity(), 164);
    EXPECT_EQ(bytes(assigned), std::string(100, 'a') + std::string(31, 'b') + "c");
}

// Appending short pieces one by one re-allocates a number of times that grows with the logarithm of the
// length, never copying the whole text at every step; the text is the pieces in order.
TEST(XStringCapacity, ALongTextGrowsWithoutCopyingItselfAtEveryAppend) {
    const CXString twelve("abcdefghijkl");
    std::string expected;
    // Pieces of 12, 10 and 11 characters in turn give about 1.1 million characters. Doubling from
    // 32 reaches that in roughly 16 steps, well under the bound of 40 blocks.
    for (int i = 0; i < 100000; ++i)
        expected += i % 3 == 0 ? "abcdefghijkl" : i % 3 == 1 ? "0123456789" : "ABCDEFGHIJK";
    CXString built;
    {
        // Counts allocations only while it is in scope, so the expected string built above is not
        // counted.
        CAllocationCount allocations;
        for (int i = 0; i < 100000; ++i) {
            if (i % 3 == 0)
                built += twelve;
            else
                built += i % 3 == 1 ? "0123456789" : "ABCDEFGHIJK";
        }
        EXPECT_LT(allocations.blocks(), 40);
    }
    EXPECT_EQ(bytes(built), expected);

    // Joined by operator+ and replace, which append as they go.
    CXString joined = built + "|" + built;
    EXPECT_EQ(bytes(joined), expected + "|" + expected);
    // 200000 one-character matches each become two characters. Allocations are again bounded by
    // 40, so replace grows its result by appending, not by rebuilding it at each match.
    CXString dots(std::string(200000, '.').c_str());
    CAllocationCount allocations;
    CXString replaced = dots.replace(CXString("."), CXString("ab"));
    EXPECT_LT(allocations.blocks(), 40);
    EXPECT_EQ(bytes(replaced).size(), 400000u);
    EXPECT_EQ(bytes(replaced).substr(0, 6), "ababab");
}

TEST(XStringCapacity, AppendingACharacterDoublesBelowTheReserve) {
    CXString s(std::string(29, 'a').c_str());
    // Appending one character keeps 2 below the capacity: 29 is below 30, so it goes in place; at
    // 30 it doubles 32 to 64.
    s += 'b'; // 29 < 30
    EXPECT_EQ(s.GetCapacity(), 32);
    s += 'c'; // length 30 with capacity 32 doubles
    EXPECT_EQ(s.GetCapacity(), 64);
    EXPECT_EQ(bytes(s), std::string(29, 'a') + "bc");
}

TEST(XStringCapacity, AppendingANumberDoublesBelowTheReserve) {
    CXString s(std::string(11, 'a').c_str());
    // A number append keeps 20 below the capacity: 11 is below 12; at length 12 it doubles. The
    // longest value, -2147483648, adds 11 characters.
    s += 7; // 11 < 12
    EXPECT_EQ(s.GetCapacity(), 32);
    s += -2147483647 - 1; // length 12 is not below 12
    EXPECT_EQ(s.GetCapacity(), 64);
    EXPECT_EQ(bytes(s), std::string(11, 'a') + "7-2147483648");
}

// Doubling near the longest text must neither overflow nor fail to find a capacity (the text's growth spun
// for ever there): it stops at the limit, and a capacity already past it stays.
TEST(XStringCapacity, GrowthStopsAtTheLongestText) {
    const int max = CXString::maxLength();
    // A length of 30 in 32 with a reserve of 2 doubles to 64; a zero capacity still yields 4.
    EXPECT_EQ(CXString::grownCapacity(30, 32, 2, 1), 64);
    EXPECT_EQ(CXString::grownCapacity(0, 0, 2, 1), 4);
    // Doubling past max is clamped to max, even when the length is only one below it.
    EXPECT_EQ(CXString::grownCapacity(max / 2 + 100, max / 2 + 100, 2, 1), max);
    EXPECT_EQ(CXString::grownCapacity(max - 1, max - 1, 2, 1), max);
    EXPECT_EQ(CXString::grownCapacity(max - 11, max - 20, 20, 11), max);
    // A text appended up to the limit keeps its spare beyond it.
    EXPECT_EQ(CXString::grownCapacity(max - 1, max + 32, 40, 1), max + 32);
    // max stays at least 64 below the largest int, so the spare added to a length cannot overflow.
    EXPECT_LE(max, 2147483647 - 64);
}

// Tiny capacities come from CXString(int) and FillWith; appends must still fit.
TEST(XStringCapacity, SmallCapacitiesAreNeverOverrun) {
    // CXString(0) starts with no capacity at all; the character append must allocate before
    // writing.
    CXString empty(0);
    EXPECT_EQ(empty.GetCapacity(), 0);
    empty += 'x';
    EXPECT_EQ(bytes(empty), "x");
    EXPECT_GE(empty.GetCapacity(), 1);

    CXString filled;
    // FillWith sets the capacity to exactly the count, so the number append that follows must grow
    // before writing 11 more characters.
    filled.FillWith('#', 3);
    EXPECT_EQ(filled.GetCapacity(), 3);
    EXPECT_EQ(bytes(filled), "###");
    filled += -2147483647 - 1;
    EXPECT_EQ(bytes(filled), "###-2147483648");
    EXPECT_GE(filled.GetCapacity(), filled.GetLength());
    for (int i = 0; i < 50; ++i) filled += 'y';
    EXPECT_EQ(filled.GetLength(), 14 + 50);

    CXString none(0);
    none += 123456789;
    EXPECT_EQ(bytes(none), "123456789");

    CXString one(0);
    one = 'q';
    EXPECT_EQ(bytes(one), "q");
    EXPECT_EQ(one.GetCapacity(), 1);

    CXString zero;
    // A zero count gives an empty string that still accepts appends, and a negative count leaves
    // it empty as well.
    zero.FillWith('a', 0);
    zero += "abc";
    EXPECT_EQ(bytes(zero), "abc");
    CXString negative;
    negative.FillWith('a', -5);
    EXPECT_EQ(negative.GetLength(), 0);
}

TEST(XStringCapacity, MovedFromStringsStayUsable) {
    CXString source(std::string(50, 'm').c_str());
    // The moved capacity 82 is 50 + 32; the moved-from source must start empty and still accept
    // appends of each kind.
    CXString moved(std::move(source));
    EXPECT_EQ(moved.GetCapacity(), 82);
    EXPECT_EQ(moved.GetLength(), 50);
    source += 'a';
    source += 5;
    source += "bc";
    EXPECT_EQ(bytes(source), "a5bc");
}

TEST(XStringCapacity, SingleCharacterAssignmentKeepsTheCapacity) {
    CXString s(std::string(40, 'a').c_str());
    // Single-character and number assignments reuse the buffer: 40 + 32 = 72 stays.
    s = 'z';
    EXPECT_EQ(s.GetCapacity(), 72);
    EXPECT_EQ(bytes(s), "z");
    s = 42;
    EXPECT_EQ(bytes(s), "42");
}

TEST(XStringCase, OnlyTheListedPairsChange) {
    // Lower maps the listed bytes and ASCII letters and leaves other bytes alone.
    CXString s("\xA3\xD3\x44\x8F");
    s.Lower();
    EXPECT_EQ(bytes(s), "\xB3\xF3\x64\x9F");

    const unsigned char upper[] = {0x8C, 0x8F, 0xA3, 0xA5, 0xAF, 0xC6, 0xCA, 0xD1, 0xD3};
    const unsigned char lower[] = {0x9C, 0x9F, 0xB3, 0xB9, 0xBF, 0xE6, 0xEA, 0xF1, 0xF3};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(CXString::toLowerChar(upper[i]), lower[i]);
        EXPECT_EQ(CXString::toUpperChar(lower[i]), upper[i]);
    }
    // Over the 255 nonzero bytes, toLowerChar changes 35 and toUpperChar changes 35: the 26 ASCII
    // letters plus the 9 listed pairs, each counted once per direction.
    int changed = 0;
    for (int c = 1; c < 256; ++c) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (CXString::toLowerChar(byte) != byte) ++changed;
        if (CXString::toUpperChar(byte) != byte) ++changed;
    }
    EXPECT_EQ(changed, 2 * (26 + 9));

    // Other letters of the code page, such as the Czech ones, keep their case.
    for (unsigned char c :
         {0x8A, 0x9A, 0x8D, 0x9D, 0xBC, 0xBE, 0xC8, 0xE8, 0xD8, 0xF8, 0xDF, 0xFF, 0xC0, 0xE0}) {
        EXPECT_EQ(CXString::toLowerChar(c), c) << int(c);
        EXPECT_EQ(CXString::toUpperChar(c), c) << int(c);
    }
}

TEST(XStringCase, UpperLowerTestsAndIgnoreCaseComparison) {
    // A digit is neither case, so "AB1" is not upper; the empty string passes both tests
    // vacuously.
    EXPECT_FALSE(CXString("AB1").IsUpper());
    EXPECT_TRUE(CXString("AB\xA5").IsUpper());
    EXPECT_TRUE(CXString("").IsUpper());
    EXPECT_TRUE(CXString("").IsLower());
    EXPECT_TRUE(CXString("za\xBF\xF3\xB3").IsLower());
    EXPECT_FALSE(CXString("ab c").IsLower());
    // With an index only that position is tested, and an index past the end gives false.
    EXPECT_TRUE(CXString("aBc").IsUpper(1));
    EXPECT_FALSE(CXString("aBc").IsUpper(0));
    EXPECT_FALSE(CXString("aBc").IsUpper(7));

    EXPECT_TRUE(CXString("\xA3\xF3"
                         "dZ")
                    .equalsIgnoreCase("\xB3\xD3"
                                      "Dz"));
    // These bytes are outside the case pairs, so they differ even when case is ignored.
    EXPECT_FALSE(CXString("\x8A").equalsIgnoreCase("\x9A"));
    EXPECT_FALSE(CXString("abc").equalsIgnoreCase("abcd"));

    CXString u("za\xBF\xF3\xB3\xE6 g\xEAl\x9C\xF1"
               "1");
    u.Upper();
    EXPECT_EQ(bytes(u), "ZA\xAF\xD3\xA3\xC6 G\xCAL\x8C\xD1"
                        "1");
}

TEST(XStringCompare, EqualityAndAffixes) {
    EXPECT_FALSE("abc" != CXString("abc"));
    EXPECT_TRUE("abc" != CXString("abd"));
    EXPECT_TRUE(CXString("abc") == "abc");
    EXPECT_TRUE(CXString("abc") == CXString("abc"));
    EXPECT_FALSE(CXString("abc") == CXString("ab"));
    // A null pointer compares equal to an empty string.
    EXPECT_TRUE(static_cast<const char*>(nullptr) == CXString(""));
    EXPECT_TRUE(CXString("abc").equals("abc"));
    EXPECT_FALSE(CXString("abc").equals("ABC"));

    CXString s("prefix-body-suffix");
    EXPECT_TRUE(s.startsWith("prefix"));
    // An empty affix always matches; an affix longer than the text never does.
    EXPECT_TRUE(s.startsWith(""));
    EXPECT_FALSE(s.startsWith("Prefix"));
    EXPECT_TRUE(s.endsWith("suffix"));
    EXPECT_TRUE(s.endsWith(""));
    EXPECT_FALSE(CXString("ab").endsWith("xab"));
    EXPECT_FALSE(CXString("ab").startsWith("abc"));
}

TEST(XStringConcat, FreeOperatorsMakeNewStrings) {
    CXString a("ab");
    CXString b("cd");
    EXPECT_EQ(bytes(a + b), "abcd");
    EXPECT_EQ(bytes(a + "x"), "abx");
    EXPECT_EQ(bytes("x" + a), "xab");
    EXPECT_EQ(bytes(a), "ab");
}

TEST(XStringPieces, LeftMidRight) {
    CXString s("abcdef");
    // Mid takes a start and an exclusive end, not a count, and Right(n) keeps from position n to
    // the end: "cdef", not the last two.
    EXPECT_EQ(bytes(s.Mid(1, 3)), "bc");
    EXPECT_EQ(bytes(s.Right(2)), "cdef");
    EXPECT_EQ(bytes(s.Left(2)), "ab");

    CXString wide(std::string(50, 'w').c_str()); // capacity 82
    // Left and Mid keep the source's capacity of 82, while Right sizes its result by its text: 2
    // characters get 32.
    EXPECT_EQ(wide.Left(2).GetCapacity(), 82);
    EXPECT_EQ(wide.Mid(1, 3).GetCapacity(), 82);
    EXPECT_EQ(wide.Right(48).GetCapacity(), 32);

    // Bounds outside the text stay within it.
    EXPECT_EQ(bytes(s.Left(100)), "abcdef");
    EXPECT_EQ(bytes(s.Left(-1)), "");
    EXPECT_EQ(bytes(s.Mid(4, 2)), "");
    // Bounds are clamped to the text: a negative start becomes 0, and a start past the end gives
    // empty.
    EXPECT_EQ(bytes(s.Mid(-3, 2)), "ab");
    EXPECT_EQ(bytes(s.Right(10)), "");
}

TEST(XStringPieces, InPlaceAndIntoAnotherString) {
    CXString s("abcdef");
    // The in-place forms use the same rules: mid(1, 4) keeps indexes 1 to 3.
    s.mid(1, 4);
    EXPECT_EQ(bytes(s), "bcd");
    s.left(2);
    EXPECT_EQ(bytes(s), "bc");
    s.right(1);
    EXPECT_EQ(bytes(s), "c");

    CXString source(std::string(40, 'k').c_str());
    CXString out("x"); // capacity 32
    // Writing into another string reuses its capacity while the piece is below it; a piece of 32
    // in a capacity of 32 re-allocates to 64.
    source.left(31, &out);
    EXPECT_EQ(out.GetCapacity(), 32);
    source.left(32, &out); // a piece as long as the capacity re-allocates
    EXPECT_EQ(out.GetCapacity(), 64);
    EXPECT_EQ(out.GetLength(), 32);

    CXString piece;
    CXString("abcdef").mid(2, 5, &piece);
    EXPECT_EQ(bytes(piece), "cde");
    CXString("abcdef").right(4, &piece);
    EXPECT_EQ(bytes(piece), "ef");
}

TEST(XStringSearch, FindAndFriends) {
    CXString s("banana");
    // A negative start is treated as 0, and an empty needle is never found.
    EXPECT_EQ(s.indexOf("na", 3), 4);
    EXPECT_EQ(s.indexOf("na", -5), 2);
    EXPECT_EQ(s.indexOf("", 0), -1);
    EXPECT_EQ(s.indexOf("bananas", 0), -1);
    EXPECT_EQ(s.Find('a', 0), 1);
    EXPECT_EQ(s.Find('a', 2), 3);
    EXPECT_EQ(s.Find('a', 99), -1);
    EXPECT_EQ(s.Find('z', 0), -1);
    // FindLast with -1 searches from the end; otherwise it looks only before the given position,
    // so 'b' before 0 is not found.
    EXPECT_EQ(s.FindLast('a', -1), 5);
    EXPECT_EQ(s.FindLast('a', 5), 3);
    EXPECT_EQ(s.FindLast('b', 0), -1);
    EXPECT_EQ(s.FindSubString("an", 2), 3);
    EXPECT_EQ(s.FindSubString("x", 0), -1);
    EXPECT_EQ(s.FindSubString("a", 50), -1);
    EXPECT_EQ(s.findOneOf("xn", 0), 2);
    EXPECT_EQ(s.findOneOf("xyz", 0), -1);
    EXPECT_EQ(s.getCount('a'), 3);
    // Bytes above 127 are counted, so the byte value 0xB9 matches the stored characters.
    EXPECT_EQ(CXString("\xB9\xB9").getCount(0xB9), 2);

    EXPECT_EQ(s.GetAt(0), 'b');
    // A negative index counts from the end, and indexes outside the text give 0 rather than
    // failing.
    EXPECT_EQ(s.GetAt(-1), 'a');
    EXPECT_EQ(s.lastChar(), 'a');
    EXPECT_EQ(CXString().GetAt(-1), 0);
    EXPECT_EQ(s.GetAt(6), 0);
    EXPECT_TRUE(s.IsString());
    EXPECT_FALSE(CXString().IsString());
}

TEST(XStringEdit, TrimReplaceFill) {
    CXString s("  padded  ");
    s.AllTrim();
    EXPECT_EQ(bytes(s), "padded");
    CXString stars("**x**");
    // The trims remove only the given character from their side, and trimming a string made
    // entirely of it leaves it empty.
    stars.LTrim('*');
    EXPECT_EQ(bytes(stars), "x**");
    stars.RTrim('*');
    EXPECT_EQ(bytes(stars), "x");
    CXString all("aaaa");
    all.AllTrim('a');
    EXPECT_EQ(bytes(all), "");

    CXString r("a.b.c");
    r.Replace('.', '/');
    EXPECT_EQ(bytes(r), "a/b/c");
    // Replacing with a zero byte cuts the reported length at the first zero: "a" remains.
    r.Replace('/', '\0');
    EXPECT_EQ(r.GetLength(), 1);

    CXString f("old");
    f.FillWith('-', 5);
    EXPECT_EQ(bytes(f), "-----");
}

TEST(XStringEdit, ReplaceAndReplaceOnce) {
    CXString banana("banana");
    // replace returns a new string and leaves the original unchanged. Matches are taken left to
    // right without overlap, so "aaaa" with "aa" gives two matches; an empty pattern changes
    // nothing.
    EXPECT_EQ(bytes(banana.replace("a", "xy")), "bxynxynxy");
    EXPECT_EQ(bytes(banana), "banana");
    EXPECT_EQ(bytes(CXString("aaaa").replace("aa", "a")), "aa");
    EXPECT_EQ(bytes(CXString("abc").replace("", "x")), "abc");
    EXPECT_EQ(bytes(CXString("a-b").replace("-", "")), "ab");

    CXString once("one two one");
    once.replaceOnce("one", "1", 0);
    EXPECT_EQ(bytes(once), "1 two one");
    // replaceOnce starts looking at the given position, so the leading "1" is skipped and the
    // later "one" is replaced.
    once.replaceOnce("one", "ONE", 3);
    EXPECT_EQ(bytes(once), "1 two ONE");
    once.replaceOnce("zzz", "y", 0);
    EXPECT_EQ(bytes(once), "1 two ONE");
}

TEST(XStringEdit, RemoveTag) {
    CXString s("<COLOR12>red<COLOR> and <B>bold");
    // Both "<COLOR12>" and the closing "<COLOR>" go, while other tags stay. The match is
    // case-sensitive, and a partial name such as "<COL" is not a tag.
    s.removeTag("COLOR");
    EXPECT_EQ(bytes(s), "red and <B>bold");

    CXString lone("a < b <COL");
    lone.removeTag("COLOR");
    EXPECT_EQ(bytes(lone), "a < b <COL");

    CXString open("keep<COLOR never closed");
    open.removeTag("COLOR");
    // An opening tag with no closing '>' removes everything from the tag to the end.
    EXPECT_EQ(bytes(open), "keep");

    CXString lower("<color1>x");
    lower.removeTag("COLOR");
    EXPECT_EQ(bytes(lower), "<color1>x");
}

TEST(XStringFilter, WildcardWalk) {
    CXString any("abc");
    // The object is the pattern and the argument is the name; a lone "*" or "*.*" fits any name.
    EXPECT_TRUE(any.FilterFits("*"));
    EXPECT_TRUE(any.FilterFits("*.*"));

    EXPECT_TRUE(CXString("file.img").FilterFits("file.img"));
    EXPECT_TRUE(CXString("fi?e.img").FilterFits("fine.img"));
    EXPECT_FALSE(CXString("file.img").FilterFits("file.ann"));
    // A star in a longer pattern aligns the rest of the pattern with the end of the name.
    EXPECT_TRUE(CXString("ab*.img").FilterFits("ab.img"));
    EXPECT_TRUE(CXString("*.img").FilterFits("x.img"));
    // A star as the pattern's last character ends the walk.
    EXPECT_TRUE(CXString("ab*").FilterFits("abcdef"));
    // The walk ends with the name; a shorter name that agrees fits.
    EXPECT_TRUE(CXString("abcdef").FilterFits("abc"));
    // A name longer than the pattern never reads past the pattern's end.
    EXPECT_FALSE(CXString("ab").FilterFits("abcdefghijklmnopqrstuvwxyz"));
    // An empty pattern fits no nonempty name.
    EXPECT_FALSE(CXString("").FilterFits("a"));
}

TEST(XStringConvert, NumbersAndBooleans) {
    // isNumber is true when the leading number is nonzero, so "0" is false and "12abc" true.
    EXPECT_FALSE(CXString("0").isNumber());
    EXPECT_TRUE(CXString("-3").isNumber());
    EXPECT_TRUE(CXString("12abc").isNumber());
    EXPECT_FALSE(CXString("abc").isNumber());
    // Leading spaces and a plus sign are skipped, digits stop at the first other character, and
    // values out of range are clamped to the int limits.
    EXPECT_EQ(CXString("  +42x").toNumber(), 42);
    EXPECT_EQ(CXString("99999999999").toNumber(), 2147483647);
    EXPECT_EQ(CXString("-99999999999").toNumber(), -2147483647 - 1);
    EXPECT_EQ(CXString("-2147483648").toLong(), -2147483647 - 1);
    EXPECT_EQ(CXString::toNumber("17"), 17);

    EXPECT_DOUBLE_EQ(CXString("2.5").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(CXString(" -1.25e2xyz").toDouble(), -125.0);
    EXPECT_DOUBLE_EQ(CXString(".5").toDouble(), 0.5);
    // Parsing stops where the text stops being a number: a bare exponent marker is ignored, and a
    // comma ends the number. "inf" is not read as infinity, though an exponent that overflows is.
    EXPECT_DOUBLE_EQ(CXString("3e").toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(CXString("1,5").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(CXString("abc").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(CXString("inf").toDouble(), 0.0);
    EXPECT_TRUE(std::isinf(CXString("1e999").toDouble()));
    EXPECT_DOUBLE_EQ(CXString("1e-999").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(CXString::toDouble("0.25"), 0.25);

    // Only the exact word "true" is accepted, in any case; a trailing space or "1" is false.
    EXPECT_TRUE(CXString("True").toBool());
    EXPECT_TRUE(CXString("tRUE").toBool());
    EXPECT_FALSE(CXString("TRUE ").toBool());
    EXPECT_FALSE(CXString("1").toBool());
    EXPECT_TRUE(CXString::toBool("true"));

    // Booleans are written in upper case.
    EXPECT_EQ(bytes(CXString::toString(true)), "TRUE");
    EXPECT_EQ(bytes(CXString::toString(false)), "FALSE");
    EXPECT_EQ(bytes(CXString::toString(-123)), "-123");
}

TEST(XStringConvert, PointsAndRectangles) {
    // Comma, bar and dot all separate numbers, so "2.3" gives two values. Missing values are 0.
    EXPECT_EQ(CXString("10,20").toPoint(), CXPoint(10, 20));
    EXPECT_EQ(CXString("10|20").toPoint(), CXPoint(10, 20));
    EXPECT_EQ(CXString("10 . 20").toPoint(), CXPoint(10, 20));
    EXPECT_EQ(CXString("7").toPoint(), CXPoint(7, 0));
    EXPECT_EQ(CXString("").toPoint(), CXPoint(0, 0));
    EXPECT_EQ(CXString("1,2,3,4").toRect(), CXRect(1, 2, 3, 4));
    EXPECT_EQ(CXString("-1 | 2.3, 4").toRect(), CXRect(-1, 2, 3, 4));
    EXPECT_EQ(CXString("5,6").toRect(), CXRect(5, 6, 0, 0));
}

TEST(XStringConvert, VectorsAndWords) {
    // Comma and newline separate pieces, and empty pieces are dropped. releaseToVector frees the
    // list and also accepts a null pointer.
    CXArray* list = CXString(",a,,b\n").toVector();
    ASSERT_EQ(list->getSize(), 2);
    EXPECT_EQ(bytes(*static_cast<CXString*>(list->at(0))), "a");
    EXPECT_EQ(bytes(*static_cast<CXString*>(list->at(1))), "b");
    EXPECT_EQ(list->getCapacity(), 101);
    CXString::releaseToVector(list);
    CXString::releaseToVector(nullptr);

    // With ";" as the only separator, the space stays inside "y z".
    CXArray* custom = CXString("x;y z").toVector(";");
    ASSERT_EQ(custom->getSize(), 2);
    EXPECT_EQ(bytes(*custom->stringAt(1)), "y z");
    CXString::releaseToVector(custom);

    // Runs of spaces, tabs and newlines count as one break; a word index out of range gives an
    // empty string.
    CXString words("  first\tsecond\n\nthird ");
    EXPECT_EQ(bytes(words.getWord(0)), "first");
    EXPECT_EQ(bytes(words.getWord(2)), "third");
    EXPECT_EQ(bytes(words.getWord(3)), "");
    EXPECT_EQ(bytes(words.getWord(-1)), "");
}

TEST(XStringFormat, OverloadsAndTruncation) {
    CXString s;
    // Each overload pairs the format with its argument types; CXString arguments fill %s.
    s.Format("%d", 42);
    EXPECT_EQ(bytes(s), "42");
    s.Format("%d-%d", 1, 2);
    EXPECT_EQ(bytes(s), "1-2");
    s.Format("[%s]", CXString("x"));
    EXPECT_EQ(bytes(s), "[x]");
    s.Format("%s=%d", CXString("k"), 5);
    EXPECT_EQ(bytes(s), "k=5");
    s.Format("%s%d%s", CXString("a"), 1, CXString("b"));
    EXPECT_EQ(bytes(s), "a1b");
    s.Format("%s %d %d", CXString("p"), 3, 4);
    EXPECT_EQ(bytes(s), "p 3 4");

    // Formatted output stops at 255 characters, so 400 'L's come back cut.
    CXString longText(std::string(400, 'L').c_str());
    s.Format("%s", longText);
    EXPECT_EQ(s.GetLength(), 255);
}
