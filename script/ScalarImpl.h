/*
 * Carries out the CMC_Scalar<T> template for the four scalar types. ScalarKind<T> gives the type
 * id, the pool allocator and the conversion of a T to each other type, and scalarCast picks one of
 * those conversions at compile time. ScalarRules<T> gives the rest: sameness, order, arithmetic,
 * stepping, the network form and the archive form. A method that takes another value converts it
 * to this type with convertOperand, reads that value's m_value, and passes the converted value to
 * flush when it is not the one given. Most setters end in onChange, with a flag that says whether
 * the stored value really differs.
 */
#pragma once
// The shared operations of the scalar values, included only by the sources of INTEGER, DOUBLE, BOOL and
// STRING. Each of them defines its ScalarRules<T> and then instantiates CMC_Scalar<T>.
#include <cstring>
#include <type_traits>

#include "core/Archive.h"
#include "core/Elements.h"
#include "script/Bool.h"
#include "script/Double.h"
#include "script/Integer.h"
#include "script/StopRequest.h"
#include "script/String.h"
#include "script/VariableFactory.h"

namespace KavirelDLL {

// The type id, the temporaries and every conversion of one scalar type, so that convert() and valueOf()
// agree between all four.
template <typename T>
struct ScalarKind;

template <>
struct ScalarKind<int32_t> {
    // The id the constructors pass to CMC_Variable; valueOf and convert switch on it, and netstore
    // and store write it ahead of the value.
    static constexpr int type = TYPE_INTEGER;
    using Class = CMC_Integer;
    static CMC_Integer* alloc(int32_t v) { return CMC_VariableFactory::allocInteger(v); }
    static int32_t toInteger(int32_t v) { return v; }
    static double toDouble(int32_t v) { return static_cast<double>(v); }
    static bool toBool(int32_t v) { return v != 0; }
    static CXString toText(int32_t v) { return CXString::toString(static_cast<int>(v)); }
};

template <>
struct ScalarKind<double> {
    static constexpr int type = TYPE_DOUBLE;
    using Class = CMC_Double;
    static CMC_Double* alloc(double v) { return CMC_VariableFactory::allocDouble(v); }
    // A real becomes an integer through CMC_Double::toInteger, not through a plain cast.
    static int32_t toInteger(double v) { return CMC_Double::toInteger(v); }
    static double toDouble(double v) { return v; }
    static bool toBool(double v) { return v != 0.0; }
    static CXString toText(double v) { return CXString::toString(v); }
};

template <>
struct ScalarKind<bool> {
    static constexpr int type = TYPE_BOOL;
    using Class = CMC_Bool;
    static CMC_Bool* alloc(bool v) { return CMC_VariableFactory::allocBool(v); }
    static int32_t toInteger(bool v) { return v ? 1 : 0; }
    static double toDouble(bool v) { return v ? 1.0 : 0.0; }
    static bool toBool(bool v) { return v; }
    // A BOOL's text is upper-case, so toString() and convert(TYPE_STRING) of true both give
    // "TRUE".
    static CXString toText(bool v) { return CXString(v ? "TRUE" : "FALSE"); }
};

template <>
struct ScalarKind<CXString> {
    static constexpr int type = TYPE_STRING;
    using Class = CMC_String;
    static CMC_String* alloc(const CXString& v) { return CMC_VariableFactory::allocString(v); }
    static int32_t toInteger(const CXString& v) { return v.toNumber(); }
    static double toDouble(const CXString& v) { return v.toDouble(); }
    static bool toBool(const CXString& v) { return v.toBool(); }
    static CXString toText(const CXString& v) { return v; }
};

template <typename To, typename From>
To scalarCast(const From& value) {
    if constexpr (std::is_same_v<To, int32_t>)
        return ScalarKind<From>::toInteger(value);
    else if constexpr (std::is_same_v<To, double>)
        return ScalarKind<From>::toDouble(value);
    else if constexpr (std::is_same_v<To, bool>)
        return ScalarKind<From>::toBool(value);
    else
        return ScalarKind<From>::toText(value);
}

// A pool temporary holding the value.
template <typename T>
CMC_Variable* scalarTemporary(const T& value) {
    return ScalarKind<T>::alloc(value);
}

// Each type's own rules: how a definition gives it, when it counts as changed, equality, order, arithmetic,
// stepping, the network form (after the 32-bit type id) and the archive form (after the type id).
template <typename T>
struct ScalarRules;

// The rules the numbers and BOOL share.
template <typename T>
struct PlainScalarRules {
    // What compare() answers for a value that does not convert.
    static constexpr int kUnordered = -1;
    // For these types, same (used to decide whether a change is reported) and equal (used by
    // equals) agree.
    static bool same(T a, T b) { return a == b; }
    static bool equal(T a, T b) { return a == b; }
    // Gives -1, 0 or 1. A double NaN on either side fails both == and <, so it orders as 1.
    static int order(T a, T b) { return a == b ? 0 : (a < b ? -1 : 1); }
};

template <typename T>
CMC_Scalar<T>::CMC_Scalar(const CXString& name) : CMC_Variable(name, ScalarKind<T>::type) {}

template <typename T>
CMC_Scalar<T>::CMC_Scalar(const CXString& name, int id) : CMC_Variable(name, ScalarKind<T>::type, id) {}

template <typename T>
CMC_Scalar<T>::CMC_Scalar(const CXString& name, int id, const T& value)
    : CMC_Variable(name, ScalarKind<T>::type, id), m_value(value), m_default(value) {}

template <typename T>
CMC_Scalar<T>::CMC_Scalar(CMC_ObjectsContainer* scene, CMElement* element)
    : CMC_Variable(scene, element, ScalarKind<T>::type) {
    // With no element, the value and default are left as the members were built.
    if (!element) return;
    m_value = ScalarRules<T>::property(element, "VALUE");
    // A DEFAULT property is read only when it holds a string; without one, the default is the
    // loaded VALUE.
    m_default = element->getPropertyValue("DEFAULT").IsString() ? ScalarRules<T>::property(element, "DEFAULT")
                                                                : m_value;
}

template <typename T>
bool CMC_Scalar<T>::valueOf(CMC_Variable* value, T* out) {
    // The type id picks the cast, so the value is read as its own type and then cast to T. For
    // example, an INTEGER 3 read by a DOUBLE gives 3.0. Null or any non-scalar gives false and
    // leaves out untouched.
    if (!value) return false;
    switch (value->getType()) {
    case TYPE_INTEGER:
        *out = scalarCast<T>(static_cast<CMC_Scalar<int32_t>*>(value)->getValue());
        return true;
    case TYPE_DOUBLE:
        *out = scalarCast<T>(static_cast<CMC_Scalar<double>*>(value)->getValue());
        return true;
    case TYPE_BOOL:
        *out = scalarCast<T>(static_cast<CMC_Scalar<bool>*>(value)->getValue());
        return true;
    case TYPE_STRING:
        *out = scalarCast<T>(static_cast<CMC_Scalar<CXString>*>(value)->getValue());
        return true;
    default:
        return false;
    }
}

template <typename T>
CXObject* CMC_Scalar<T>::clone() {
    // The copy gets the same concrete class and name but not the id; only value, default and the
    // clone mark are copied.
    CMC_Scalar* copy = new typename ScalarKind<T>::Class(m_name);
    copy->m_value = m_value;
    copy->m_default = m_default;
    copy->m_isClone = true;
    return copy;
}

template <typename T>
CXString CMC_Scalar<T>::toString() {
    return scalarCast<CXString>(m_value);
}

template <typename T>
void CMC_Scalar<T>::setValue(const T& value) {
    // Reports no change even when the value differs.
    m_value = value;
    onChange(false);
}

template <typename T>
T CMC_Scalar<T>::arithmetic(const T& a, const T& b, int op) {
    return ScalarRules<T>::arithmetic(a, b, op);
}

template <typename T>
void CMC_Scalar<T>::startAfresh() {
    // Resets the value and the default quietly, without onChange.
    if constexpr (std::is_same_v<T, CXString>) {
        // Emptied in place: a text keeps its storage.
        m_value = "";
        m_default = "";
    } else {
        m_value = T();
        m_default = T();
    }
}

template <typename T>
void CMC_Scalar<T>::set(CMC_Variable* other) {
    if (!other) return;
    // A value of this type converts to itself.
    CMC_Variable* converted =
        other->getType() == ScalarKind<T>::type ? other : convertOperand(other, ScalarKind<T>::type);
    if (!converted) return;
    bool ok = converted->getType() == ScalarKind<T>::type;
    // The value is taken before flush, because flush may hand the converted temporary back to its
    // pool.
    T value = ok ? static_cast<CMC_Scalar*>(converted)->m_value : T();
    if (converted != other) flush(converted);
    // An operand that does not become this type leaves the value and the change report untouched.
    if (!ok) return;
    bool changed = !ScalarRules<T>::same(m_value, value);
    m_value = value;
    onChange(changed);
}

template <typename T>
void CMC_Scalar<T>::clear() {
    bool changed = !ScalarRules<T>::same(m_value, T());
    m_value = T();
    onChange(changed);
}

// The numbers take the other of the two values; BOOL and STRING have their own.
template <typename T>
void CMC_Scalar<T>::swap(CMC_Variable* a, CMC_Variable* b) {
    T first{};
    T second{};
    // Nothing happens unless both values convert. For INTEGER a=3 and b=5: a value of 3 becomes 5,
    // and a value of 7 becomes 3.
    if (!valueOf(a, &first) || !valueOf(b, &second)) return;
    T old = m_value;
    m_value = ScalarRules<T>::same(m_value, first) ? second : first;
    onChange(!ScalarRules<T>::same(old, m_value));
}

template <typename T>
void CMC_Scalar<T>::inc() {
    // step reports whether it changed the value; only then is onChange called.
    if (ScalarRules<T>::step(m_value, 1)) onChange(true);
}

template <typename T>
void CMC_Scalar<T>::dec() {
    if (ScalarRules<T>::step(m_value, -1)) onChange(true);
}

template <typename T>
bool CMC_Scalar<T>::equals(CMC_Variable* other) {
    CMC_Variable* converted = convertOperand(other, ScalarKind<T>::type);
    // A missing or unconvertible operand counts as unequal.
    if (!converted || converted->getType() != ScalarKind<T>::type) return false;
    bool result = ScalarRules<T>::equal(m_value, static_cast<CMC_Scalar*>(converted)->m_value);
    if (converted != other) flush(converted);
    return result;
}

template <typename T>
int CMC_Scalar<T>::compare(CMC_Variable* other) {
    CMC_Variable* converted = convertOperand(other, ScalarKind<T>::type);
    if (!converted || converted->getType() != ScalarKind<T>::type) return ScalarRules<T>::kUnordered;
    T value = static_cast<CMC_Scalar*>(converted)->m_value;
    if (converted != other) flush(converted);
    return ScalarRules<T>::order(m_value, value);
}

template <typename T>
CMC_Variable* CMC_Scalar<T>::convert(int type) {
    // The same type returns this, without a temporary and without flush.
    if (type == ScalarKind<T>::type) return this;
    // The value is copied first because this is passed to flush before the temporary is made; an
    // unknown type still flushes and then gives null.
    T value = m_value;
    flush(this);
    switch (type) {
    case TYPE_INTEGER:
        return scalarTemporary(scalarCast<int32_t>(value));
    case TYPE_DOUBLE:
        return scalarTemporary(scalarCast<double>(value));
    case TYPE_BOOL:
        return scalarTemporary(scalarCast<bool>(value));
    case TYPE_STRING:
        return scalarTemporary(scalarCast<CXString>(value));
    default:
        return nullptr;
    }
}

// The left value is taken before the operand converts: an expression operand runs script code.
template <typename T>
CMC_Variable* CMC_Scalar<T>::calculate(CMC_Variable* other, int op) {
    T result = m_value;
    CMC_Variable* converted =
        other && other->getType() == ScalarKind<T>::type ? other : convertOperand(other, ScalarKind<T>::type);
    // An operand that does not convert leaves the result as the left value, so a temporary is
    // still returned.
    if (converted && converted->getType() == ScalarKind<T>::type)
        result = ScalarRules<T>::arithmetic(result, static_cast<CMC_Scalar*>(converted)->m_value, op);
    if (converted && converted != other) flush(converted);
    return scalarTemporary(result);
}

template <typename T>
void CMC_Scalar<T>::calculateInPlace(const CMC_Scalar& operand, int op, CMC_Variable** result) {
    // result is optional: with null, only the value in place changes.
    if constexpr (std::is_same_v<T, CXString>) {
        // A text grows where it is, so a text built by many ADDs is never copied whole at each one (the
        // operand may be this very value: appending its own text is safe).
        if (op == OP_ADD) {
            // Appending an empty text counts as no change.
            bool changed = operand.m_value.GetLength() > 0;
            // Appending megabytes takes its line a while.
            if (operand.m_value.GetLength() > CMC_StopRequest::kLongText) CMC_StopRequest::lookSoon();
            m_value += operand.m_value;
            // The temporary holds a copy of the grown text, not the value itself.
            if (result) *result = scalarTemporary(m_value);
            onChange(changed);
            return;
        }
    }
    // The operand may be this very value: the result is taken whole before anything is stored.
    T value = ScalarRules<T>::arithmetic(m_value, operand.m_value, op);
    if (result) *result = scalarTemporary(value);
    bool changed = !ScalarRules<T>::same(m_value, value);
    m_value = value;
    onChange(changed);
}

template <typename T>
void CMC_Scalar<T>::setDefault(CMC_Variable* value) {
    CMC_Variable* converted = convertOperand(value, ScalarKind<T>::type);
    if (!converted || converted->getType() != ScalarKind<T>::type) return;
    // Changes only the default: no onChange, and the current value stays.
    m_default = static_cast<CMC_Scalar*>(converted)->m_value;
    if (converted != value) flush(converted);
}

template <typename T>
void CMC_Scalar<T>::resetINI() {
    // Only a value marked for the INI is reset; the reset reports a change even when the value
    // equals the default.
    if (!m_toIni) return;
    m_value = m_default;
    onChange(true);
}

template <typename T>
int CMC_Scalar<T>::getBufferLen() {
    // 4 bytes for the type id that netstore writes, plus the size of the value's own network form.
    return 4 + ScalarRules<T>::netSize(m_value);
}

template <typename T>
void CMC_Scalar<T>::netstore(void* buffer) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    NetBytes::putU32(bytes, ScalarKind<T>::type);
    ScalarRules<T>::netWrite(bytes + 4, m_value);
}

template <typename T>
bool CMC_Scalar<T>::netrestore(const void* buffer, int length) {
    auto* bytes = static_cast<const unsigned char*>(buffer);
    // A buffer too short for the id and the smallest value form, or one with another type's id, is
    // refused and the value stays.
    if (!bytes || length < 4 + ScalarRules<T>::kNetMinimum || NetBytes::getU32(bytes) != ScalarKind<T>::type)
        return false;
    // The value reader gets only the bytes after the id, with their length.
    m_value = ScalarRules<T>::netRead(bytes + 4, length - 4);
    return true;
}

template <typename T>
void CMC_Scalar<T>::store(CXArchive* archive) {
    if (!archive) return;
    *archive << static_cast<int>(ScalarKind<T>::type);
    ScalarRules<T>::store(*archive, m_value);
}

template <typename T>
void CMC_Scalar<T>::restore(CXArchive* archive) {
    if (!archive) return;
    m_value = ScalarRules<T>::restore(*archive);
}

template <typename T>
void CMC_Scalar<T>::fromString(const CXString& text) {
    // Parses with the same conversion as valueOf uses for a STRING, and reports no change.
    m_value = scalarCast<T>(text);
}

template <typename T>
void CMC_Scalar<T>::serialize(CXArchive* archive) {
    // The base part comes first, then value and default in the same order in both directions, so a
    // stored archive reads back field for field.
    CMC_Variable::serialize(archive);
    if (!archive) return;
    if (archive->isStoring()) {
        *archive << m_value;
        *archive << m_default;
    } else {
        *archive >> &m_value;
        *archive >> &m_default;
    }
}

} // namespace KavirelDLL
