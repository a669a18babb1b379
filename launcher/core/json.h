#pragma once
// Strict JSON reading. Documents are nlohmann::ordered_json (key order kept for files
// whose member order is fixed). Readers are type-exact: an integer is not a real, a
// text is not a number, and a null member is told apart from an absent one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cvn {

using Json = nlohmann::ordered_json;

// Parses text as one JSON document. Rejects invalid UTF-8, trailing content and
// nesting deeper than maxDepth. On failure answers none and, when error is given,
// a short description.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr, int maxDepth = 64);

// One large member of the top-level object, read one element at a time so that a
// document of many thousands of entries never exists whole: a member of the kept-order
// type is found by a linear search, so building a large object would take quadratic
// time, and the document would cost several times the data drawn from it.
struct StreamedMember {
    std::string_view name;
    // Called when a container value of the member starts (again for a repeated member:
    // the later one replaces what was read before). The member itself stays in the
    // document as an empty container of its kind.
    std::function<void()> begin;
    // Each element with its member name (empty for an array element). Answering false
    // rejects the document.
    std::function<bool(std::string&& key, Json&& value)> element;
};

// As parseJson, but the elements of streamed go to its callbacks instead of the document.
std::optional<Json> parseJsonStreaming(std::string_view text, const StreamedMember& streamed,
                                       std::string* error = nullptr, int maxDepth = 64);

// Compact serialisation (no white space), members in stored order.
std::string dumpCompact(const Json& value);

enum class FieldState { Absent, Null, WrongType, Present };

template <typename T>
struct Field {
    FieldState state = FieldState::Absent;
    T value{};

    bool present() const { return state == FieldState::Present; }
    // Absent or null: the member may be left out.
    bool missing() const { return state == FieldState::Absent || state == FieldState::Null; }
    bool wrongType() const { return state == FieldState::WrongType; }
    T valueOr(T fallback) const { return present() ? value : std::move(fallback); }
    std::optional<T> optional() const { return present() ? std::optional<T>(value) : std::nullopt; }
};

// Member readers; object must be a JSON object (a non-object yields Absent).
Field<std::string> textField(const Json& object, std::string_view key);
Field<bool> boolField(const Json& object, std::string_view key);
// A JSON integer (not a real, even one with no fraction) that fits in 64 bits.
Field<std::int64_t> integerField(const Json& object, std::string_view key);
// A JSON real or integer.
Field<double> numberField(const Json& object, std::string_view key);
// Pointers into object; valid while object lives.
Field<const Json*> objectField(const Json& object, std::string_view key);
Field<const Json*> arrayField(const Json& object, std::string_view key);

// Type-exact tests of a value.
bool isInteger(const Json& value);
bool isReal(const Json& value);

} // namespace cvn
