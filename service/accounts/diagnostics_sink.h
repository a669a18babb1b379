#pragma once
// Diagnostics records the launcher sends ("/v1/diagnostics" after a self-update,
// "/v1/me/diagnostics" after download trouble). Any JSON object is kept as it came,
// with the account when it was a signed call; the newest 10 000 records are kept.

#include <cstdint>
#include <optional>

#include "core/json.h"
#include "service/common/api_answer.h"
#include "service/common/clock.h"
#include "service/storage/database.h"

namespace cvn::service {

class DiagnosticsSink {
public:
    static constexpr std::int64_t kKept = 10000;

    DiagnosticsSink(Database& db, const Clock& clock) : m_db(db), m_clock(clock) {}

    // 200 {"ok": true} once stored; 400 "malformed body" for anything but a JSON object.
    ApiAnswer store(std::string_view body, std::optional<std::int64_t> accountId);

private:
    Database& m_db;
    const Clock& m_clock;
};

} // namespace cvn::service
