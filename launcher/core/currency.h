#pragma once
// "Is my job, entry or screen still current?" Code that resumes after an await
// takes a ticket before it waits and checks it afterwards; whoever replaces or ends
// the thing (a new job, a sign-out, a screen change) calls advance(), which makes
// every older ticket stale.
//
//   const auto ticket = m_jobEpoch.ticket();
//   auto answer = co_await fetch();
//   if (!m_jobEpoch.isCurrent(ticket)) co_return;   // the job was replaced meanwhile

#include <cstdint>

namespace cvn {

class Epoch {
public:
    using Ticket = std::uint64_t;
    Ticket ticket() const { return m_value; }
    bool isCurrent(Ticket ticket) const { return ticket == m_value; }
    void advance() { ++m_value; }

private:
    Ticket m_value = 0;
};

} // namespace cvn
