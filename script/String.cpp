/*
 * Supplies the rules the shared scalar template uses for text values and instantiates that
 * template for CXString. Those rules cover comparison, appending as the only arithmetic, network
 * packing with a closing zero byte, and archive storage. CMC_String adds setters that pass
 * onChange whether the text really changed. A setter also makes the stop request look sooner after
 * a very long text. A static initializer installs a reader, so list searches can see the text held
 * by CMC_String elements.
 */
#include "script/String.h"

#include "script/ScalarImpl.h"
#include "script/StopRequest.h"

namespace KavirelDLL {

template <>
struct ScalarRules<CXString> {
    static constexpr int kUnordered = -1;
    static constexpr int kNetMinimum = 1;

    static CXString property(CMElement* element, const char* name) { return element->getPropertyValue(name); }

    static bool same(const CXString& a, const CXString& b) { return a.equals(b); }
    // same compares exactly and equal ignores case: "Abc" and "abc" are equal but not the same.
    static bool equal(const CXString& a, const CXString& b) { return a.equalsIgnoreCase(b); }
    // strcmp compares bytes, so case matters here; its result is narrowed to -1, 0 or 1.
    static int order(const CXString& a, const CXString& b) {
        int result = std::strcmp(a.GetBuffer(), b.GetBuffer());
        return result == 0 ? 0 : (result < 0 ? -1 : 1);
    }
    // A text cannot be stepped up or down; false is returned and the text is left alone.
    static bool step(CXString&, int) { return false; }

    // Only OP_ADD does anything, by appending b; any other op gives an unchanged copy of a, so
    // "ab" with any other operation stays "ab".
    static CXString arithmetic(const CXString& a, const CXString& b, int op) {
        CXString result = a;
        if (op == OP_ADD) result += b;
        return result;
    }

    // The text and its zero byte.
    static int netSize(const CXString& value) { return value.GetLength() + 1; }
    // The caller must give netSize(value) bytes: "hi" writes 'h', 'i' and a zero byte, 3 in all.
    static void netWrite(unsigned char* bytes, const CXString& value) {
        std::memcpy(bytes, value.GetBuffer(), static_cast<size_t>(value.GetLength()));
        bytes[value.GetLength()] = 0;
    }
    // The text ends at its zero byte, or at the end of what arrived.
    static CXString netRead(const unsigned char* bytes, int length) {
        // Bytes "ab", zero, "c" with length 4 stop at index 2 and give "ab"; with no zero byte
        // every arrived byte is kept.
        int end = 0;
        while (end < length && bytes[end] != 0) ++end;
        CXString text(end);
        for (int i = 0; i < end; ++i) text += static_cast<char>(bytes[i]);
        return text;
    }

    static void store(CXArchive& archive, const CXString& value) { archive << value; }
    static CXString restore(CXArchive& archive) {
        CXString text;
        archive >> &text;
        return text;
    }
};

template class CMC_Scalar<CXString>;

namespace {
// Lists of script values find strings among them through this (CXArray::containsString).
bool readStringsInLists() {
    CXArray::setStringValueReader([](CXObject* element) -> const CXString* {
        auto* value = dynamic_cast<CMC_String*>(element);
        return value ? &value->value() : nullptr;
    });
    return true;
}
// Runs during this file's static initialization, so the reader is in place once the program's code
// runs.
[[maybe_unused]] const bool g_listsReadStrings = readStringsInLists();
} // namespace

CMC_String::CMC_String(const CXString& name) : CMC_Scalar(name) {}

CMC_String::CMC_String(const CXString& name, int id) : CMC_Scalar(name, id) {}

CMC_String::CMC_String(const CXString& name, const CXString& text) : CMC_Scalar(name, -1, text) {}

CMC_String::CMC_String(CMC_ObjectsContainer* scene, CMElement* element) : CMC_Scalar(scene, element) {}

void CMC_String::setValue(const CXString& text) {
    // The comparison is made before the assignment; onChange still runs when the text is the same,
    // told false.
    bool changed = !m_value.equals(text);
    m_value = text;
    // Only texts strictly longer than kLongText make the next stop check look further.
    if (text.GetLength() > CMC_StopRequest::kLongText) CMC_StopRequest::lookSoon();
    onChange(changed);
}

void CMC_String::startEmpty(int capacity) {
    // Both the current and the default text are handled: a buffer above capacity is freed, a
    // smaller string text is just emptied.
    for (CXString* text : {&m_value, &m_default}) {
        // Filled with nothing, a text frees its buffer.
        if (text->GetCapacity() > capacity)
            text->FillWith(' ', 0);
        else if (text->IsString())
            *text = "";
    }
}

void CMC_String::swap(CMC_Variable* a, CMC_Variable* b) {
    if (!a || !b) return;
    // An expression calculates for its text, and its code may delete this value.
    bool scripted = a->getType() == TYPE_EXPRESSION || b->getType() == TYPE_EXPRESSION;
    // The anchor is taken only when an expression is involved; after each toString a cleared
    // anchor means this value is gone, so nothing more is touched.
    std::shared_ptr<CMC_ObjectAnchor> self = scripted ? anchor() : nullptr;
    CXString first = a->toString();
    if (self && !self->object) return;
    // Toggles between the two: value "x" with a = "x" and b = "y" becomes "y"; value "z" becomes
    // "x".
    CXString next = m_value.equals(first) ? b->toString() : first;
    if (self && !self->object) return;
    bool changed = !m_value.equals(next);
    m_value = next;
    onChange(changed);
}

void CMC_String::lower() {
    // onChange is told true even when the text had no letters to change.
    m_value.Lower();
    onChange(true);
}

void CMC_String::upper() {
    m_value.Upper();
    onChange(true);
}

} // namespace KavirelDLL
