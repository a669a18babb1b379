#pragma once
// Name resolution for the connectivity probe, behind an interface so that tests can
// decide what the network answers.

#include <chrono>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

class HostResolver {
public:
    virtual ~HostResolver() = default;
    // True when host resolves to at least one address (any family) within timeout;
    // an empty answer, an error or the time-out is false.
    virtual QCoro::Task<bool> resolves(std::string host, std::chrono::milliseconds timeout) = 0;
};

// The system resolver (QHostInfo), with the time-out on the launcher's clock.
class SystemHostResolver final : public HostResolver {
public:
    QCoro::Task<bool> resolves(std::string host, std::chrono::milliseconds timeout) override;
};

} // namespace cvn
