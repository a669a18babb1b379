/*
 * Checks that a body is a JSON object and appends it to a table that is trimmed on each insert.
 */
#include "service/accounts/diagnostics_sink.h"

namespace cvn::service {

ApiAnswer DiagnosticsSink::store(std::string_view body, std::optional<std::int64_t> accountId)
{
    const auto record = parseJson(body, nullptr, 16);
    if (!record || !record->is_object())
        return errorAnswer(400, "malformed body");
    auto guard = m_db.lock();
    const std::int64_t id = m_db.insert("INSERT INTO diagnostics (account_id, received_at, body) VALUES (?1, ?2, ?3)",
                                        sqlInteger(accountId), unixSeconds(m_clock.now()), dumpCompact(*record));
    // Trims by id, not by count: after id 10005, rows up to 5 go.
    m_db.run("DELETE FROM diagnostics WHERE id <= ?1", id - kKept);
    return okAnswer();
}

} // namespace cvn::service
