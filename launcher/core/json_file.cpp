/*
 * Parses a JSON file by handing the parser cursors over text that is read as parsing goes, so the
 * file is not held whole.
 */
#include "core/json_file.h"

#include "core/checked_file_text.h"
#include "core/json_builder.h"

namespace cvn {

std::optional<Json> parseJsonFileStreaming(const std::filesystem::path& path, const StreamedMember& streamed,
                                           std::string* error, int maxDepth)
{
    CheckedFileText text(path);
    if (!text.opened()) {
        if (error)
            *error = "cannot open the file";
        return std::nullopt;
    }
    const auto parse = [&](json_detail::DocumentBuilder& builder) {
        // A default Cursor marks the end; the last two arguments refuse trailing content and
        // comments.
        return Json::sax_parse(CheckedFileText::Cursor(text), CheckedFileText::Cursor(), &builder,
                               nlohmann::json::input_format_t::json, true, false);
    };
    return json_detail::runBuilder(parse, [&text] { return text.failure(); }, &streamed, error, maxDepth);
}

} // namespace cvn
