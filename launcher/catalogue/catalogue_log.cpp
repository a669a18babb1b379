/*
 * Sends a message to the debug output first and then to the file, so a file problem does not hide
 * it.
 */
#include "catalogue/catalogue_log.h"

#include "core/clock.h"
#include "core/debug_log.h"
#include "core/files.h"
#include "core/time_text.h"

#include <string>

namespace cvn {

CatalogueLog::CatalogueLog(std::optional<std::filesystem::path> dataFolder)
{
    if (dataFolder)
        m_file = *dataFolder / "catalogue.log";
}

void CatalogueLog::write(std::string_view message) const
{
    debugOutput("catalogue: " + std::string(message));
    if (!m_file)
        return;
    std::error_code ec;
    // On failure, such as a missing file, file_size() returns the largest value, which exceeds the
    // limit; the ec test keeps that from counting as full.
    if (std::filesystem::file_size(*m_file, ec) > kSizeLimit && !ec)
        std::filesystem::resize_file(*m_file, 0, ec);
    const std::string line = logFileTimestamp(clock().now()) + " " + std::string(message) + "\n";
    (void)appendToFile(*m_file, line); // logging never fails its caller
}

} // namespace cvn
