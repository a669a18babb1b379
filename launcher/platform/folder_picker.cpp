/*
 * Builds the PowerShell text that opens a folder dialog at a given path, with the path's quotes
 * doubled first so that the script around it keeps its shape.
 */
#include "platform/folder_picker.h"

#include <array>
#include <string_view>

namespace cvn::platform {
namespace {

// ' and the single quotes U+2018, U+2019, U+201A and U+201B, in UTF-8.
constexpr std::array<std::string_view, 5> kSingleQuotes = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};

std::string singleQuotedContent(const std::string& text)
{
    // Copies the text byte by byte, except that a quote, one or three bytes long, is matched whole
    // and written twice: it's becomes it''s.
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool doubled = false;
        for (std::string_view quote : kSingleQuotes) {
            if (std::string_view(text).substr(i, quote.size()) == quote) {
                out.append(quote).append(quote);
                // Skips the whole quote, so its later bytes are not examined again.
                i += quote.size();
                doubled = true;
                break;
            }
        }
        if (!doubled)
            out += text[i++];
    }
    return out;
}

} // namespace

std::string powerShellFolderScript(const std::string& initialPath)
{
    return "Add-Type -AssemblyName System.Windows.Forms\n"
           "$d = New-Object System.Windows.Forms.FolderBrowserDialog\n"
           "$d.SelectedPath = '" + singleQuotedContent(initialPath) + "'\n"
           "if ($d.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK) { [Console]::Out.Write($d.SelectedPath) }\n";
}

} // namespace cvn::platform
