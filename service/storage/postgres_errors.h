#pragma once
// Which of PostgreSQL's errors mean "try again": the server is starting, stopping or
// full, the connection failed, or the statement gave up on a time limit or lost a race
// with another transaction. A request that meets one answers 503; any other error of a
// statement is a fault of the service and answers 500.

#include <string_view>

namespace cvn::service {

// sqlstate: the five-character code of an error (PG_DIAG_SQLSTATE).
bool meansTryAgain(std::string_view sqlstate);

} // namespace cvn::service
