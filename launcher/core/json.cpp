#include "core/json.h"

#include "core/utf8.h"

#include <vector>

namespace cvn {

namespace {

// Builds the document from parser events, keeping elements of the streamed member out of it.
class DocumentBuilder {
public:
    DocumentBuilder(const StreamedMember* streamed, int maxDepth) : streamed_(streamed), maxDepth_(maxDepth) {}

    Json takeDocument() { return std::move(root_); }
    bool tooDeep() const { return tooDeep_; }
    bool rejected() const { return rejected_; }
    const std::string& parseError() const { return parseError_; }

    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return scalar(Json(value)); }
    bool string(Json::string_t& value) { return scalar(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return false; } // never raised for JSON text

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name)
    {
        key_ = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        parseError_ = error.what();
        return false;
    }

private:
    bool streamingHere() const { return streamLevel_ != 0 && open_.size() == streamLevel_; }

    // Where the next value goes: the root, a member or element of the innermost open
    // container, or the element handed out next when that container is the streamed one.
    Json& slot()
    {
        if (open_.empty())
            return root_;
        if (streamingHere()) {
            element_ = Json();
            elementKey_ = open_.back()->is_array() ? std::string() : std::move(key_);
            return element_;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(Json());
            return container.back();
        }
        return container[key_];
    }

    bool deliver()
    {
        if (streamed_->element(std::move(elementKey_), std::move(element_)))
            return true;
        rejected_ = true;
        return false;
    }

    bool scalar(Json&& value)
    {
        const bool streamedElement = streamingHere();
        slot() = std::move(value);
        return streamedElement ? deliver() : true;
    }

    bool open(Json&& container)
    {
        if (static_cast<int>(open_.size()) >= maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        const bool startsStream = streamed_ && streamLevel_ == 0 && open_.size() == 1 &&
                                 open_.front()->is_object() && key_ == streamed_->name;
        Json& placed = slot();
        placed = std::move(container);
        open_.push_back(&placed);
        if (startsStream) {
            streamLevel_ = open_.size();
            if (streamed_->begin)
                streamed_->begin();
        }
        return true;
    }

    bool close()
    {
        if (streamingHere())
            streamLevel_ = 0;
        open_.pop_back();
        return streamingHere() ? deliver() : true;
    }

    const StreamedMember* streamed_;
    int maxDepth_;
    Json root_;
    std::vector<Json*> open_;
    std::string key_;
    std::size_t streamLevel_ = 0; // open_ size while inside the streamed container; 0 outside
    Json element_;
    std::string elementKey_;
    bool tooDeep_ = false;
    bool rejected_ = false;
    std::string parseError_;
};

std::optional<Json> buildDocument(std::string_view text, const StreamedMember* streamed, std::string* error,
                                  int maxDepth)
{
    auto fail = [error](std::string message) -> std::optional<Json> {
        if (error)
            *error = std::move(message);
        return std::nullopt;
    };
    if (!isValidUtf8(text))
        return fail("invalid UTF-8");
    DocumentBuilder builder(streamed, maxDepth);
    if (Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true, false))
        return builder.takeDocument();
    if (builder.tooDeep())
        return fail("nesting too deep");
    if (builder.rejected())
        return fail("an element of \"" + std::string(streamed->name) + "\" was refused");
    return fail(builder.parseError());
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
    return value.dump(-1, ' ', false, Json::error_handler_t::strict);
}

bool isInteger(const Json& value) { return value.is_number_integer(); }
bool isReal(const Json& value) { return value.is_number_float(); }

namespace {

const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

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
    return readField<const Json*>(
        object, key, [](const Json& v) { return v.is_object(); }, [](const Json& v) { return &v; });
}

Field<const Json*> arrayField(const Json& object, std::string_view key)
{
    return readField<const Json*>(
        object, key, [](const Json& v) { return v.is_array(); }, [](const Json& v) { return &v; });
}

} // namespace cvn
