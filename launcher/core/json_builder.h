#pragma once
// The pieces shared by the JSON readers of core/json.cpp (text in memory) and
// core/json_file.cpp (text read from a file piece by piece): the builder that turns
// parser events into a document, streaming the elements of one member, and the run
// that reports why a parse failed. Not for use outside those two files.

#include "core/json.h"

#include <string>
#include <vector>

namespace cvn::json_detail {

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

// Runs parse (the SAX parser over some input) with a builder; inputFailure tells what
// stopped the input early, if anything (nullptr: nothing).
template <typename Parse, typename InputFailure>
std::optional<Json> runBuilder(const Parse& parse, const InputFailure& inputFailure,
                                  const StreamedMember* streamed, std::string* error, int maxDepth)
{
    DocumentBuilder builder(streamed, maxDepth);
    if (parse(builder) && !inputFailure())
        return builder.takeDocument();
    if (error) {
        if (const char* failure = inputFailure())
            *error = failure;
        else if (builder.tooDeep())
            *error = "nesting too deep";
        else if (builder.rejected())
            *error = "an element of \"" + std::string(streamed->name) + "\" was refused";
        else
            *error = builder.parseError();
    }
    return std::nullopt;
}

} // namespace cvn::json_detail
