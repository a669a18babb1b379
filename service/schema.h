#pragma once
// The service's tables. Created when missing; the data folder's "service.db" carries
// everything the service must remember across restarts (access sessions and the
// replay cache live in memory only).

namespace cvn::service {

class Database;

void createSchema(Database& db);

} // namespace cvn::service
