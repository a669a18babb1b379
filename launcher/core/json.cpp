/*
 * Parses JSON text and reads typed members from the result. Both parse functions go through
 * buildDocument, which feeds parser events to a DocumentBuilder and lets runBuilder pick the error
 * text. The field readers share readField, which looks the member up, then tests for null, then
 * for type, and converts only a value that passed.
 */
#include "core/json.h"

#include "core/json_builder.h"
#include "core/utf8.h"

namespace cvn {

namespace {

using json_detail::DocumentBuilder;

std::optional<Json> buildDocument(std::string_view text, const StreamedMember* streamed, std::string* error,
                                  int maxDepth)
{
    // The whole text is checked first; if it is invalid the parser never starts, and the second
    // lambda below supplies the reason.
    const bool valid = isValidUtf8(text);
    const auto parse = [&](DocumentBuilder& builder) {
        // The last two arguments make the parser refuse trailing content and comments.
        return valid && Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                        true, false);
    };
    return json_detail::runBuilder(parse, [valid] { return valid ? nullptr : "invalid UTF-8"; }, streamed, error, maxDepth);
}

} // namespace

std::optional<Json> parseJson(std::string_view text, std::string* error, int maxDepth)
{
    return buildDocument(text, nullptr, error, maxDepth);
}

std::optional<Json> parseJsonStreaming(std::string_view text, const StreamedMember& streamed, std::string* error,
                                       int maxDepth)
{
    return buildDocument(text, &streamed, error, maxDepth);
}

std::string dumpCompact(const Json& value)
{
    // An indent of -1 puts everything on one line. The strict handler throws when a string holds
    // invalid UTF-8, so callers must store valid text.
    return value.dump(-1, ' ', false, Json::error_handler_t::strict);
}

// True for signed and unsigned storage alike; 1 counts as an integer and 1.0 does not.
bool isInteger(const Json& value) { return value.is_number_integer(); }
bool isReal(const Json& value) { return value.is_number_float(); }

namespace {

// The answer points into object, so it holds only while object lives unchanged.
const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The value stays default-constructed unless the state is Present, so callers must look at the
// state before using it.
template <typename T, typename Accept, typename Read>
Field<T> readField(const Json& object, std::string_view key, Accept accept, Read read)
{
    Field<T> field;
    const Json* value = member(object, key);
    if (!value)
        return field;
    if (value->is_null()) {
        field.state = FieldState::Null;
    } else if (!accept(*value)) {
        field.state = FieldState::WrongType;
    } else {
        field.state = FieldState::Present;
        field.value = read(*value);
    }
    return field;
}

} // namespace

Field<std::string> textField(const Json& object, std::string_view key)
{
    return readField<std::string>(
        object, key, [](const Json& v) { return v.is_string(); },
        [](const Json& v) { return v.get<std::string>(); });
}

Field<bool> boolField(const Json& object, std::string_view key)
{
    return readField<bool>(
        object, key, [](const Json& v) { return v.is_boolean(); }, [](const Json& v) { return v.get<bool>(); });
}

Field<std::int64_t> integerField(const Json& object, std::string_view key)
{
    return readField<std::int64_t>(
        object, key,
        [](const Json& v) {
            // An unsigned number also counts as an integer, so its range is tested first:
            // 9223372036854775808 is one above INT64_MAX and becomes WrongType instead of turning
            // negative.
            if (v.is_number_unsigned())
                return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
            return v.is_number_integer();
        },
        [](const Json& v) { return v.get<std::int64_t>(); });
}

Field<double> numberField(const Json& object, std::string_view key)
{
    return readField<double>(
        object, key, [](const Json& v) { return v.is_number(); }, [](const Json& v) { return v.get<double>(); });
}

Field<const Json*> objectField(const Json& object, std::string_view key)
{
    // The lambda takes the member by reference, so the address is that of the element inside
    // object, not of a copy.
    return readField<const Json*>(
        object, key, [](const Json& v) { return v.is_object(); }, [](const Json& v) { return &v; });
}

Field<const Json*> arrayField(const Json& object, std::string_view key)
{
    return readField<const Json*>(
        object, key, [](const Json& v) { return v.is_array(); }, [](const Json& v) { return &v; });
}

} // namespace cvn
