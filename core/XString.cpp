/*
 * Implements a growable, nul-terminated byte string whose length and capacity are kept apart, with
 * a buffer always one byte longer than the capacity so the terminator fits. Texts are capped at
 * kMaxLength: every append passes through fitting, which trims what would pass the cap, and
 * buffers grow by doubling so long runs of appends copy rarely. Case work uses tables built at
 * compile time from ASCII letters plus a fixed list of byte pairs above 0x7F. Numbers are read and
 * written the way the classic C runtime does it: leadingInteger and leadingDouble parse text,
 * while fixedFiveDecimals and generalNineDigits print through classicDigits, which first rounds
 * half up to 17 significant digits.
 */
#include "core/XString.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Containers.h"
#include "core/Log.h"
#include "core/StringTokenizer.h"

namespace KavirelDLL {

namespace {

// Capacity of an empty or short string; capacityFor gives it to any text shorter than 32
// characters.
constexpr int kInitialCapacity = 32;
// Room added past a known length when a buffer is made for it, so the next few small appends need
// no new buffer.
constexpr int kSpare = 32;
// The longest text: its capacity, the spare and the terminator still fit an int.
constexpr int kMaxLength = INT_MAX - 2 * kSpare;

// lower and upper map every byte to its counterpart or to itself; isLower and isUpper mark only
// bytes that are part of a pair, so digits and punctuation are neither.
struct CaseTables {
    unsigned char lower[256];
    unsigned char upper[256];
    bool isLower[256];
    bool isUpper[256];
};

// Every byte starts mapped to itself, and pair then sets both directions for one upper/lower
// couple, so a byte outside every pair keeps its own value in both maps.
constexpr CaseTables makeCaseTables() {
    CaseTables t{};
    for (int i = 0; i < 256; ++i) {
        t.lower[i] = static_cast<unsigned char>(i);
        t.upper[i] = static_cast<unsigned char>(i);
    }
    auto pair = [&t](int up, int low) {
        t.lower[up] = static_cast<unsigned char>(low);
        t.upper[low] = static_cast<unsigned char>(up);
        t.isUpper[up] = true;
        t.isLower[low] = true;
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    // Each entry is an upper byte followed by its lower counterpart.
    const int polish[][2] = {{0x8C, 0x9C}, {0x8F, 0x9F}, {0xA3, 0xB3}, {0xA5, 0xB9}, {0xAF, 0xBF},
                             {0xC6, 0xE6}, {0xCA, 0xEA}, {0xD1, 0xF1}, {0xD3, 0xF3}};
    for (const auto& p : polish) pair(p[0], p[1]);
    return t;
}

constexpr CaseTables kCase = makeCaseTables();

inline unsigned char uc(char c) { return static_cast<unsigned char>(c); }

// A null pointer counts as empty; a longer text is cut to kMaxLength, so a string built from it
// keeps only that many leading bytes.
int textLength(const char* text) {
    if (!text) return 0;
    size_t n = std::strlen(text);
    return n > static_cast<size_t>(kMaxLength) ? kMaxLength : static_cast<int>(n);
}

// Example: length 10 gives 32, length 100 gives 132.
int capacityFor(int length) { return length < kInitialCapacity ? kInitialCapacity : length + kSpare; }

// Of count characters appended to a text of length, those that fit below the longest text; the first cut is
// logged, once a run, since a script that met the limit usually meets it again at every line.
int fitting(int length, int count) {
    // Example: with length kMaxLength - 5 and count 10, room is 5 and only 5 characters are kept.
    int room = kMaxLength - std::min(length, kMaxLength);
    if (count <= room) return count;
    // exchange returns the previous value, so only the first caller to reach the limit logs, even
    // across threads.
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        logMessage("a text reached the longest a text may be (%d characters); what goes past it is left out",
                   kMaxLength);
    return room;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The C runtime's atoi and atol on a 32-bit long: leading blanks, a sign, decimal digits; an overflow
// gives the nearest limit.
int32_t leadingInteger(const char* s) {
    if (!s) return 0;
    while (isBlank(*s)) ++s;
    bool negative = false;
    // The sign must come straight before the digits; no blank may stand between them.
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int64_t value = 0;
    while (*s >= '0' && *s <= '9') {
        value = value * 10 + (*s++ - '0');
        // Capping the running value at INT32_MAX + 1 keeps value * 10 inside int64 and still lets
        // "-2147483648" reach INT32_MIN after negation, while "99999999999" clamps to 2147483647.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The C runtime's atof without its locale: blanks, a sign, digits with one '.', an exponent. Out of
// range gives infinity, or zero when the number is too small.
double leadingDouble(const char* s) {
    if (!s) return 0.0;
    while (isBlank(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    // The sign is already consumed, so from_chars sees only the unsigned part, which is also why a
    // '+' never reaches it.
    const char* start = s;
    const char* p = s;
    int digits = 0;
    int scale = 0; // decimal position of the first significant digit
    bool significant = false;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits)
        if (significant || *p != '0') significant = true, ++scale;
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (significant) continue;
            if (*p == '0')
                --scale;
            else
                significant = true;
        }
    }
    // Text with no digit at all, such as "." or "-e5", reads as zero.
    if (digits == 0) return 0.0;
    long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-') negativeExponent = *q++ == '-';
        // An 'e' with no digits after it is not part of the number: p stays before it, so "1e"
        // reads as 1.
        if (*q >= '0' && *q <= '9') {
            // The cap keeps the long from overflowing; it lies far beyond the double range, so the
            // out-of-range branch still decides the result.
            for (; *q >= '0' && *q <= '9'; ++q) exponent = std::min(exponent * 10 + (*q - '0'), 100000L);
            if (negativeExponent) exponent = -exponent;
            p = q;
        }
    }
    double value = 0.0;
    // Only the span already checked by hand is handed over, so trailing text never causes a parse
    // error.
    auto result = std::from_chars(start, p, value, std::chars_format::general);
    // scale + exponent estimates the decimal position of the leading digit: "1e400" gives 401 and
    // becomes infinity, while "1e-400" gives -399 and becomes zero.
    if (result.ec == std::errc::result_out_of_range)
        value = significant && scale + exponent > 0 ? HUGE_VAL : 0.0;
    else if (result.ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

std::string decimalText(int32_t value) {
    // 16 bytes hold the longest int32, "-2147483648", which is 11 characters.
    char buf[16];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// Digits of a finite, non-zero magnitude as the classic runtime holds them: rounded half up to 17
// significant digits. The value is 0.d1d2... times ten to the power decpt.
struct DecimalDigits {
    std::string digits;
    int decpt = 0;
};

// Reads the form to_chars prints in scientific mode, d.ddd...e±xx: it keeps the digits and skips
// the point, and since d.ddd times ten to the e equals 0.dddd times ten to e + 1, decpt is the
// exponent plus one. Example: "1.25e+02" gives digits "125" and decpt 3. The '+' is skipped
// because from_chars rejects it for integers.
bool parseScientific(const char* begin, const char* end, DecimalDigits& out) {
    out.digits.clear();
    const char* p = begin;
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') out.digits.push_back(*p);
    if (p == end) return false;
    int exponent = 0;
    if (std::from_chars(p + 1 + (p[1] == '+'), end, exponent).ec != std::errc()) return false;
    out.decpt = exponent + 1;
    return true;
}

DecimalDigits classicDigits(double magnitude) {
    constexpr int kKept = 17;
    DecimalDigits d;
    char buf[64];
    // 30 places after the point give 31 significant digits, enough to see well past the 17th,
    // where rounding happens.
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 30);
    parseScientific(buf, r.ptr, d);
    // A tail that reads exactly as a half may be a rounding of the exact value: look at every digit.
    if (d.digits.compare(kKept, std::string::npos, "50000000000000") == 0) {
        char exact[1100];
        auto e = std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific, 767);
        parseScientific(exact, e.ptr, d);
    }
    // Rounds half up on the 18th digit; the digits beyond it play no part.
    bool up = d.digits.size() > static_cast<size_t>(kKept) && d.digits[kKept] >= '5';
    d.digits.resize(kKept, '0');
    if (up) {
        int i = kKept - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.decpt;
        }
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// The classic runtime's rounding of the held digits to count digits, half up, with the carry that
// turns 9.99 into 10.0 moving the decimal point. A negative count gives no digits and no rounding.
std::string roundDigits(DecimalDigits& d, int count) {
    // The leading '0' is a guard slot for a carry out of the first digit. Example: digits "995"
    // with decpt 1 (9.95), count 2: "099" rounds to "100", the guard became '1', so decpt becomes
    // 2 and three digits come back, meaning 10.0.
    std::string out = "0";
    size_t next = 0;
    for (int k = 0; k < count; ++k) out.push_back(next < d.digits.size() ? d.digits[next++] : '0');
    // With count 0 the first held digit alone decides: for 0.000007 (digits "7", decpt -5)
    // fixedFiveDecimals asks for 0 digits, gets "1" and decpt -4, and prints "0.00001".
    if (count >= 0 && next < d.digits.size() && d.digits[next] >= '5') {
        size_t i = out.size() - 1;
        while (out[i] == '9') out[i--] = '0';
        ++out[i];
    }
    if (out[0] == '1')
        ++d.decpt;
    else
        out.erase(0, 1);
    return out;
}

// Uses the classic runtime's spellings for infinity and NaN; a NaN's sign comes from its sign bit.
bool specialText(double value, std::string& text) {
    if (std::isinf(value)) {
        text = value < 0 ? "-1.#INF" : "1.#INF";
        return true;
    }
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-1.#QNAN" : "1.#QNAN";
        return true;
    }
    return false;
}

// Five places after the point: count is 5 plus the integer digits. Example: 2.5 gives digits
// "250000" and decpt 1, so "2.50000". Zero, including negative zero, prints as "0".
std::string fixedFiveDecimals(double value) {
    std::string special;
    if (value == 0.0) return "0";
    if (specialText(value, special)) return special;
    DecimalDigits d = classicDigits(std::fabs(value));
    std::string digits = roundDigits(d, 5 + d.decpt);
    // Empty when the magnitude rounds away below the fifth place: 1e-7 has decpt -6, count -1, and
    // prints "0".
    if (digits.empty()) return "0";
    std::string text = value < 0 ? "-" : "";
    if (d.decpt > 0) {
        text.append(digits, 0, static_cast<size_t>(d.decpt));
        text.push_back('.');
        text.append(digits, static_cast<size_t>(d.decpt), std::string::npos);
    } else {
        text += "0.";
        text.append(static_cast<size_t>(-d.decpt), '0');
        text += digits;
    }
    return text;
}

// Nine significant digits with the point always shown: 2.0 becomes "2." and zero becomes "0.". The
// fixed form is used for magnitudes from 0.1 up to below 1e9, judged before rounding; anything
// else uses a three-digit exponent.
std::string generalNineDigits(double value) {
    constexpr int kDigits = 9;
    std::string special;
    if (specialText(value, special)) return special;
    if (value == 0.0) return "0.";
    DecimalDigits d = classicDigits(std::fabs(value));
    std::string text = value < 0 ? "-" : "";
    int magnitude = d.decpt - 1;
    // magnitude is decpt - 1, the power of ten of the leading digit: 0.123 has -1 and stays fixed,
    // 0.0123 has -2 and takes the exponent form.
    if (magnitude < -1 || magnitude > kDigits - 1) {
        std::string digits = roundDigits(d, kDigits);
        int exponent = d.decpt - 1;
        text.push_back(digits[0]);
        text.push_back('.');
        text.append(digits, 1, kDigits - 1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%03d", exponent < 0 ? '-' : '+',
                      exponent < 0 ? -exponent : exponent);
        size_t keep = text.size();
        while (text[keep - 1] == '0') --keep;
        text.resize(keep);
        text += exp;
        return text;
    }
    // Example: 123.456 has decpt 3, so decimals is 6; the digits "123456000" print as "123.456000"
    // and the trimming below leaves "123.456".
    int decimals = kDigits - d.decpt;
    std::string digits = roundDigits(d, kDigits);
    if (d.decpt <= 0) {
        text += "0";
        if (decimals > 0) {
            text.push_back('.');
            text.append(static_cast<size_t>(-d.decpt), '0');
            text += digits;
        }
    } else {
        text.append(digits, 0, static_cast<size_t>(d.decpt));
        if (decimals > 0) {
            text.push_back('.');
            text.append(digits, static_cast<size_t>(d.decpt), std::string::npos);
        }
    }
    // Trailing zeros of the fraction go; the point itself stays.
    if (text.find('.') != std::string::npos)
        while (text.back() == '0') text.pop_back();
    return text;
}

} // namespace

// ---- construction and assignment ----

CXString::CXString() : m_length(0), m_capacity(kInitialCapacity), m_buffer(new char[kInitialCapacity + 1]) {
    m_buffer[0] = 0;
}

// A null text builds an empty string with the initial capacity.
CXString::CXString(const char* text) : CXString(text, textLength(text), capacityFor(textLength(text))) {}

// The copy takes the other's capacity, not only its length, so its spare room carries over.
CXString::CXString(const CXString& other) : CXString(other.m_buffer, other.m_length, other.m_capacity) {}

// The source gets a fresh one-byte buffer with capacity 0, so its destructor and any later read
// still see a valid empty text; its next append allocates.
CXString::CXString(CXString&& other) noexcept
    : m_length(other.m_length), m_capacity(other.m_capacity), m_buffer(other.m_buffer) {
    other.m_length = 0;
    other.m_capacity = 0;
    other.m_buffer = new char[1];
    other.m_buffer[0] = 0;
}

// A negative size is treated as 0.
CXString::CXString(int size) : CXString("", 0, size < 0 ? 0 : size) {}

// text need not be terminated: exactly length bytes are copied and the terminator is written here.
// Capacity is raised to the length when it is smaller.
CXString::CXString(const char* text, int length, int capacity)
    : m_length(length), m_capacity(std::max(capacity, length)), m_buffer(nullptr) {
    m_buffer = new char[static_cast<size_t>(m_capacity) + 1];
    if (length > 0) std::memcpy(m_buffer, text, static_cast<size_t>(length));
    m_buffer[length] = 0;
}

CXString::~CXString() { delete[] m_buffer; }

// Never goes below the length, and copies length + 1 bytes, so the terminator moves along with the
// text.
void CXString::reallocate(int capacity) {
    capacity = std::max(capacity, m_length);
    char* fresh = new char[static_cast<size_t>(capacity) + 1];
    std::memcpy(fresh, m_buffer, static_cast<size_t>(m_length) + 1);
    delete[] m_buffer;
    m_buffer = fresh;
    m_capacity = capacity;
}

// The text may lie inside this string's own buffer.
void CXString::assignText(const char* text, int length) {
    // Copied in place with memmove when the text fits below the capacity; otherwise the text is
    // copied into the new buffer before the old one is freed, so text pointing into the old buffer
    // is still read correctly.
    if (length < m_capacity) {
        std::memmove(m_buffer, text, static_cast<size_t>(length));
    } else {
        int capacity = length + kSpare;
        char* fresh = new char[static_cast<size_t>(capacity) + 1];
        std::memcpy(fresh, text, static_cast<size_t>(length));
        delete[] m_buffer;
        m_buffer = fresh;
        m_capacity = capacity;
    }
    m_length = length;
    m_buffer[length] = 0;
}

// Text that outgrows the buffer at least doubles it, so a text built by many appends is copied a number of
// times that grows with the logarithm of its length, not with the number of pieces.
void CXString::appendText(const char* text, int length) {
    if (length <= 0) return;
    // fitting may return less than asked for near kMaxLength, or 0 at the limit, in which case
    // nothing changes.
    length = fitting(m_length, length);
    if (length <= 0) return;
    int total = m_length + length;
    if (total < m_capacity) {
        std::memmove(m_buffer + m_length, text, static_cast<size_t>(length));
    } else {
        // Example: capacity 32, length 30, appending 10 gives total 40 and a new capacity of
        // max(72, 64) = 72; capacity 1000, appending 5 at full gives 2000. From kMaxLength / 2
        // upward doubling would overflow, so the limit is taken instead.
        int capacity = std::max(total + kSpare, m_capacity < kMaxLength / 2 ? 2 * m_capacity : kMaxLength);
        char* fresh = new char[static_cast<size_t>(capacity) + 1];
        std::memcpy(fresh, m_buffer, static_cast<size_t>(m_length));
        std::memcpy(fresh + m_length, text, static_cast<size_t>(length));
        delete[] m_buffer;
        m_buffer = fresh;
        m_capacity = capacity;
    }
    m_length = total;
    m_buffer[total] = 0;
}

// Appends of a character or a number keep a reserve below the capacity and double it when the reserve
// is used up; the doubling repeats until the extra characters fit, however small the capacity was. Near the
// longest text the capacity stops there, without its reserve.
int CXString::grownCapacity(int length, int capacity, int reserve, int extra) {
    // Example: length 30, capacity 32, reserve 2, extra 1: 32 fails because 30 is not below 30,
    // and 64 fits. int64 keeps the doubling from overflowing, and a capacity of 0 first steps to
    // 1.
    auto fits = [&](int64_t c) { return length < c - reserve && length + static_cast<int64_t>(extra) <= c; };
    int64_t grown = capacity;
    while (!fits(grown) && grown < kMaxLength) grown = grown > 0 ? grown * 2 : 1;
    // The result is never smaller than the current capacity.
    return static_cast<int>(std::max<int64_t>(capacity, std::min<int64_t>(grown, kMaxLength)));
}

int CXString::maxLength() { return kMaxLength; }

// How many of the extra characters fit, the buffer grown for them.
int CXString::growForAppend(int reserve, int extra) {
    extra = fitting(m_length, extra);
    if (extra <= 0) return 0;
    // Fast path: when both the reserve and the new characters fit, the buffer is left as it is.
    if (m_length < m_capacity - reserve && m_length + extra <= m_capacity) return extra;
    // At the limit the reserve cannot be kept: the buffer only has to hold the characters.
    const int capacity = grownCapacity(m_length, m_capacity, reserve, extra);
    if (capacity != m_capacity) reallocate(capacity);
    return extra;
}

CXString& CXString::operator=(const CXString& other) {
    if (this == &other) return *this;
    // The buffer is reused when its capacity is at least the other's, not merely its length;
    // otherwise the new capacity is the other's length plus the spare.
    if (m_capacity >= other.m_capacity) {
        std::memcpy(m_buffer, other.m_buffer, static_cast<size_t>(other.m_length) + 1);
        m_length = other.m_length;
    } else {
        int capacity = other.m_length + kSpare;
        char* fresh = new char[static_cast<size_t>(capacity) + 1];
        std::memcpy(fresh, other.m_buffer, static_cast<size_t>(other.m_length) + 1);
        delete[] m_buffer;
        m_buffer = fresh;
        m_capacity = capacity;
        m_length = other.m_length;
    }
    return *this;
}

CXString& CXString::operator=(const char* text) {
    // A null text leaves the string unchanged, whereas the constructor makes a null text empty.
    if (!text) return *this;
    assignText(text, textLength(text));
    return *this;
}

CXString& CXString::operator=(char c) {
    // The buffer is always replaced and keeps at least one character of capacity; assigning the
    // zero character leaves an empty text.
    int capacity = std::max(m_capacity, 1);
    delete[] m_buffer;
    m_buffer = new char[static_cast<size_t>(capacity) + 1];
    m_capacity = capacity;
    m_buffer[0] = c;
    m_buffer[1] = 0;
    m_length = c ? 1 : 0;
    return *this;
}

CXString& CXString::operator=(int value) {
    std::string text = decimalText(value);
    assignText(text.data(), static_cast<int>(text.size()));
    return *this;
}

CXString& CXString::operator=(double value) {
    // Prints with nine significant digits, so 2.0 assigns "2." where toString(double) gives
    // "2.00000".
    std::string text = generalNineDigits(value);
    assignText(text.data(), static_cast<int>(text.size()));
    return *this;
}

CXString& CXString::operator+=(const CXString& other) {
    appendText(other.m_buffer, other.m_length);
    return *this;
}

CXString& CXString::operator+=(const char* text) {
    appendText(text, textLength(text));
    return *this;
}

CXString& CXString::operator+=(char c) {
    // A terminator cannot be part of the text.
    if (c == 0 || growForAppend(2, 1) == 0) return *this;
    m_buffer[m_length++] = c;
    m_buffer[m_length] = 0;
    return *this;
}

CXString& CXString::operator+=(int value) {
    std::string text = decimalText(value);
    // At the length limit count may be smaller than the text, and the number is then cut short.
    int count = growForAppend(20, static_cast<int>(text.size()));
    std::memcpy(m_buffer + m_length, text.data(), static_cast<size_t>(count));
    m_length += count;
    m_buffer[m_length] = 0;
    return *this;
}

// ---- comparison ----

bool CXString::equals(const CXString& other) const {
    return m_length == other.m_length &&
           std::memcmp(m_buffer, other.m_buffer, static_cast<size_t>(m_length)) == 0;
}

bool CXString::equalsIgnoreCase(const CXString& other) const {
    // Characters match when their upper mappings agree, so both members of each case pair compare
    // equal; every other byte must match exactly.
    if (m_length != other.m_length) return false;
    for (int i = 0; i < m_length; ++i)
        if (kCase.upper[uc(m_buffer[i])] != kCase.upper[uc(other.m_buffer[i])]) return false;
    return true;
}

bool CXString::startsWith(const CXString& prefix) const {
    return m_length >= prefix.m_length &&
           std::memcmp(m_buffer, prefix.m_buffer, static_cast<size_t>(prefix.m_length)) == 0;
}

bool CXString::endsWith(const CXString& suffix) const {
    return m_length >= suffix.m_length && std::memcmp(m_buffer + m_length - suffix.m_length, suffix.m_buffer,
                                                      static_cast<size_t>(suffix.m_length)) == 0;
}

bool operator==(const CXString& a, const CXString& b) { return a.equals(b); }
// A null pointer compares as an empty text. strcmp stops at the first terminator.
bool operator==(const char* a, const CXString& b) { return std::strcmp(a ? a : "", b.GetBuffer()) == 0; }
bool operator==(const CXString& a, const char* b) { return b == a; }
bool operator!=(const CXString& a, const CXString& b) { return !(a == b); }
bool operator!=(const char* a, const CXString& b) { return !(a == b); }
bool operator!=(const CXString& a, const char* b) { return !(b == a); }

CXString operator+(const CXString& a, const char* b) {
    // The result starts from a copy of a, so it carries a's capacity.
    CXString r(a);
    r += b;
    return r;
}
CXString operator+(const char* a, const CXString& b) {
    CXString r(a);
    r += b;
    return r;
}
CXString operator+(const CXString& a, const CXString& b) {
    CXString r(a);
    r += b;
    return r;
}

// ---- access and search ----

char CXString::GetAt(int i) const {
    // -1 selects the last character, giving 0 on an empty text; any other index out of range gives
    // 0.
    if (i == -1) return m_length > 0 ? m_buffer[m_length - 1] : 0;
    if (i < 0 || i >= m_length) return 0;
    return m_buffer[i];
}

int CXString::Find(char c, int start) const {
    // The zero character is never found, because the terminator is not part of the text.
    if (c == 0) return -1;
    for (int i = std::max(start, 0); i < m_length; ++i)
        if (m_buffer[i] == c) return i;
    return -1;
}

// Searches strictly before pos; -1 or a pos past the end searches the whole text. Example: "a.b.c"
// with '.' and pos 3 gives 1.
int CXString::FindLast(char c, int pos) const {
    if (c == 0) return -1;
    if (pos == -1 || pos > m_length) pos = m_length;
    for (int i = pos - 1; i >= 0; --i)
        if (m_buffer[i] == c) return i;
    return -1;
}

int CXString::FindSubString(const CXString& sub, int start) const {
    start = std::max(start, 0);
    if (start > m_length) return -1;
    // strstr finds an empty sub at start, unlike indexOf, which answers -1 for it. A start equal
    // to the length is allowed and searches the empty tail.
    const char* found = std::strstr(m_buffer + start, sub.m_buffer);
    return found ? static_cast<int>(found - m_buffer) : -1;
}

int CXString::indexOf(const CXString& sub, int start) const {
    if (sub.m_length == 0) return -1;
    // When sub is longer than the text, the bound is negative and the loop never runs.
    for (int i = std::max(start, 0); i <= m_length - sub.m_length; ++i)
        if (std::memcmp(m_buffer + i, sub.m_buffer, static_cast<size_t>(sub.m_length)) == 0) return i;
    return -1;
}

int CXString::findOneOf(const CXString& chars, int start) const {
    for (int i = std::max(start, 0); i < m_length; ++i)
        if (std::memchr(chars.m_buffer, m_buffer[i], static_cast<size_t>(chars.m_length))) return i;
    return -1;
}

int CXString::getCount(unsigned char c) const {
    int count = 0;
    for (int i = 0; i < m_length; ++i)
        if (uc(m_buffer[i]) == c) ++count;
    return count;
}

// ---- pieces ----

CXString CXString::Left(int n) const { return Mid(0, n); }

void CXString::left(int n, CXString* out) const { mid(0, n, out); }

CXString& CXString::left(int n) { return mid(0, n); }

// end is a position, not a count, and both ends are clamped: "abcdef".Mid(2, 4) gives "cd", Mid(4,
// 2) gives "". The piece keeps this string's capacity.
CXString CXString::Mid(int start, int end) const {
    start = std::clamp(start, 0, m_length);
    end = std::clamp(end, start, m_length);
    return CXString(m_buffer + start, end - start, m_capacity);
}

void CXString::mid(int start, int end, CXString* out) const {
    if (!out) return;
    start = std::clamp(start, 0, m_length);
    end = std::clamp(end, start, m_length);
    int length = end - start;
    // A piece is never longer than its source, so memmove can shift it to the front in place.
    if (out == this) {
        std::memmove(out->m_buffer, m_buffer + start, static_cast<size_t>(length));
        out->m_length = length;
        out->m_buffer[length] = 0;
        return;
    }
    // out's buffer is reused unless the piece does not fit below its capacity; its old text is
    // discarded in either case.
    if (length >= out->m_capacity) {
        delete[] out->m_buffer;
        out->m_capacity = length + kSpare;
        out->m_buffer = new char[static_cast<size_t>(out->m_capacity) + 1];
    }
    std::memcpy(out->m_buffer, m_buffer + start, static_cast<size_t>(length));
    out->m_length = length;
    out->m_buffer[length] = 0;
}

CXString& CXString::mid(int start, int end) {
    mid(start, end, this);
    return *this;
}

// start is a position: "abcdef".Right(2) gives "cdef". The new capacity fits the piece, not the
// source.
CXString CXString::Right(int start) const {
    start = std::clamp(start, 0, m_length);
    return CXString(m_buffer + start, m_length - start, capacityFor(m_length - start));
}

void CXString::right(int start, CXString* out) const { mid(start, m_length, out); }

CXString& CXString::right(int start) { return mid(start, m_length); }

// ---- case ----

unsigned char CXString::toLowerChar(unsigned char c) { return kCase.lower[c]; }
unsigned char CXString::toUpperChar(unsigned char c) { return kCase.upper[c]; }
bool CXString::isLowerChar(unsigned char c) { return kCase.isLower[c]; }
bool CXString::isUpperChar(unsigned char c) { return kCase.isUpper[c]; }

CXString& CXString::Lower() {
    // Works in place, byte by byte, through the tables; the length never changes.
    for (int i = 0; i < m_length; ++i) m_buffer[i] = static_cast<char>(kCase.lower[uc(m_buffer[i])]);
    return *this;
}

CXString& CXString::Upper() {
    for (int i = 0; i < m_length; ++i) m_buffer[i] = static_cast<char>(kCase.upper[uc(m_buffer[i])]);
    return *this;
}

bool CXString::IsLower() const {
    // True for an empty text; any byte outside the case pairs, such as a digit, makes it false.
    for (int i = 0; i < m_length; ++i)
        if (!kCase.isLower[uc(m_buffer[i])]) return false;
    return true;
}

bool CXString::IsUpper() const {
    for (int i = 0; i < m_length; ++i)
        if (!kCase.isUpper[uc(m_buffer[i])]) return false;
    return true;
}

bool CXString::IsUpper(int i) const { return i >= 0 && i < m_length && kCase.isUpper[uc(m_buffer[i])]; }

// ---- editing ----

CXString& CXString::LTrim(unsigned char c) {
    int skip = 0;
    while (skip < m_length && uc(m_buffer[skip]) == c) ++skip;
    return right(skip);
}

CXString& CXString::RTrim(unsigned char c) {
    while (m_length > 0 && uc(m_buffer[m_length - 1]) == c) --m_length;
    m_buffer[m_length] = 0;
    return *this;
}

CXString& CXString::AllTrim(unsigned char c) {
    RTrim(c);
    return LTrim(c);
}

CXString& CXString::Replace(char from, char to) {
    for (int i = 0; i < m_length; ++i)
        if (m_buffer[i] == from) m_buffer[i] = to;
    // A replacement by the terminator ends the text there.
    if (to == 0) m_length = static_cast<int>(std::strlen(m_buffer));
    return *this;
}

CXString& CXString::FillWith(unsigned char c, int n) {
    // The capacity becomes exactly n, with no spare; a negative n gives 0, and filling with the
    // zero character gives an empty text.
    n = std::clamp(n, 0, kMaxLength);
    if (c == 0) n = 0;
    delete[] m_buffer;
    m_buffer = new char[static_cast<size_t>(n) + 1];
    m_capacity = n;
    std::memset(m_buffer, c, static_cast<size_t>(n));
    m_buffer[n] = 0;
    m_length = n;
    return *this;
}

CXString& CXString::replaceOnce(const CXString& from, const CXString& to, int start) {
    // Replaces only the first occurrence at or after start.
    int at = indexOf(from, start);
    if (at < 0) return *this;
    int64_t length = static_cast<int64_t>(m_length) - from.m_length + to.m_length;
    // The result is sized for its final length, capped at kMaxLength; its tail is appended through
    // a char pointer, so it is measured up to the terminator.
    CXString result(m_buffer, at, capacityFor(static_cast<int>(std::min<int64_t>(length, kMaxLength))));
    result += to;
    result += m_buffer + at + from.m_length;
    *this = result;
    return *this;
}

CXString& CXString::removeTag(const CXString& tag) {
    std::string out;
    out.reserve(static_cast<size_t>(m_length));
    int i = 0;
    while (i < m_length) {
        char c = m_buffer[i];
        if (c != '<') {
            out.push_back(c);
            ++i;
            continue;
        }
        // available keeps the comparison from reading past the end when the tag would run over it.
        int available = std::min(tag.m_length, m_length - i - 1);
        // Only a prefix is compared: with tag "b", both "<b>" and "<br>" are removed, while "</b>"
        // is kept because '/' follows the '<'. An empty tag makes every '<' match.
        bool match = available == tag.m_length &&
                     std::memcmp(m_buffer + i + 1, tag.m_buffer, static_cast<size_t>(tag.m_length)) == 0;
        if (!match) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Everything up to and including the next '>' goes; without one, the rest of the text goes.
        const void* close = std::memchr(m_buffer + i, '>', static_cast<size_t>(m_length - i));
        i = close ? static_cast<int>(static_cast<const char*>(close) - m_buffer) + 1 : m_length;
    }
    assignText(out.data(), static_cast<int>(out.size()));
    return *this;
}

CXString CXString::replace(const CXString& from, const CXString& to) const {
    // An empty from yields an unchanged copy.
    if (from.m_length == 0) return *this;
    CXString result;
    int pos = 0;
    // Matches are taken left to right and do not overlap: "aaa" with "aa" replaced by "b" gives
    // "ba".
    for (int at = indexOf(from, 0); at >= 0; at = indexOf(from, pos)) {
        result.appendText(m_buffer + pos, at - pos);
        result += to;
        pos = at + from.m_length;
    }
    result.appendText(m_buffer + pos, m_length - pos);
    return result;
}

bool CXString::FilterFits(const CXString& other) const {
    // "*" and "*.*" are checked against other, and either one accepts at once.
    if (other == "*" || other == "*.*") return true;
    int shift = 0;
    // Walks other one character at a time against this string, read at the same index plus shift:
    // a '?' in this string accepts any character, and a '*' either sets shift when this string is
    // longer or, as its last character, accepts the rest. Example: "*.txt" fits "a.txt".
    for (int i = 0; i < other.m_length; ++i) {
        int at = i + shift;
        // Past the terminator nothing matches.
        char p = at >= 0 && at <= m_length ? m_buffer[at] : 0;
        if (p == '?') continue;
        if (p == '*') {
            if (m_length > other.m_length) {
                shift = m_length - other.m_length;
                continue;
            }
            if (at == m_length - 1) return true;
            continue;
        }
        if (p != other.m_buffer[i]) return false;
    }
    return true;
}

// ---- conversions ----

bool CXString::isNumber() const { return toNumber() != 0; }
int CXString::toNumber() const { return leadingInteger(m_buffer); }
int32_t CXString::toLong() const { return leadingInteger(m_buffer); }
double CXString::toDouble() const { return leadingDouble(m_buffer); }
// Only the four letters TRUE, in any case, read as true; "1" reads as false.
bool CXString::toBool() const { return equalsIgnoreCase("TRUE"); }

int CXString::toNumber(const CXString& s) { return s.toNumber(); }
int32_t CXString::toLong(const CXString& s) { return s.toLong(); }
double CXString::toDouble(const CXString& s) { return s.toDouble(); }
bool CXString::toBool(const CXString& s) { return s.equalsIgnoreCase("true"); }

CXPoint CXString::toPoint() const {
    // Dots, bars, commas and spaces all separate the numbers: "10,20" and "10.20" both give (10,
    // 20).
    CStringTokenizer tokens(*this, ".|, ");
    int x = tokens.nextToken().toNumber();
    int y = tokens.nextToken().toNumber();
    return CXPoint(x, y);
}

CXRect CXString::toRect() const {
    CStringTokenizer tokens(*this, ".|, ");
    // The four numbers are read as left, top, right, bottom.
    int l = tokens.nextToken().toNumber();
    int t = tokens.nextToken().toNumber();
    int r = tokens.nextToken().toNumber();
    int b = tokens.nextToken().toNumber();
    return CXRect(l, t, r, b);
}

CXArray* CXString::toVector(const CXString& separators) const {
    // The caller owns both the list and every string in it, and frees them with releaseToVector.
    CXArray* list = new CXArray(101, 0.75f);
    CStringTokenizer tokens(*this, separators);
    while (tokens.hasMoreTokens()) list->add(new CXString(tokens.nextToken()));
    return list;
}

CXArray* CXString::toVector() const { return toVector(", \n\r"); }

void CXString::releaseToVector(CXArray* list) {
    if (!list) return;
    // Each element is deleted as a CXString before the list itself; a null list is ignored.
    for (int i = 0; i < list->getSize(); ++i) delete static_cast<CXString*>(list->at(i));
    delete list;
}

CXString CXString::getWord(int n) const {
    // Words are counted from 0 and split by space, newline or tab; a negative n gives an empty
    // string.
    if (n < 0) return CXString();
    CStringTokenizer words(*this, " \n\t");
    for (int i = 0; i < n && words.hasMoreTokens(); ++i) words.nextToken();
    return words.nextToken();
}

// Writes the spellings toBool reads back.
CXString CXString::toString(bool value) { return CXString(value ? "TRUE" : "FALSE"); }

CXString CXString::toString(int value) { return CXString(decimalText(value).c_str()); }

CXString CXString::toString(double value) { return CXString(fixedFiveDecimals(value).c_str()); }

// ---- formatting ----

void CXString::Format(const char* format, int a) {
    // The text is cut at 255 characters; a null format gives an empty text. A CXString argument is
    // passed as its buffer, so the format must match it with %s.
    char text[256];
    std::snprintf(text, sizeof text, format ? format : "", a);
    *this = text;
}

void CXString::Format(const char* format, int a, int b) {
    char text[256];
    std::snprintf(text, sizeof text, format ? format : "", a, b);
    *this = text;
}

void CXString::Format(const char* format, const CXString& a) {
    char text[256];
    std::snprintf(text, sizeof text, format ? format : "", a.m_buffer);
    *this = text;
}

void CXString::Format(const char* format, const CXString& a, int b) {
    char text[256];
    std::snprintf(text, sizeof text, format ? format : "", a.m_buffer, b);
    *this = text;
}

void CXString::Format(const char* format, const CXString& a, int b, const CXString& c) {
    char text[256];
    std::snprintf(text, sizeof text, format ? format : "", a.m_buffer, b, c.m_buffer);
    *this = text;
}

void CXString::Format(const char* format, const CXString& a, int b, int c) {
    char text[256];
    std::snprintf(text, sizeof text, format ? format : "", a.m_buffer, b, c);
    *this = text;
}

} // namespace KavirelDLL
