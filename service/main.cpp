// cvn-service: the reference launcher service on loopback HTTPS.
//   cvn-service --data DIR [--database URL] [--listen 127.0.0.1:PORT] [--demo] [--demo-size small|large] [--quiet | --request-log FILE]
//               [--publisher-key FILE] [--content ROOT] [--download-base URL]
//               [--throttle BYTES_PER_SECOND]
//   cvn-service admin --data DIR [--database URL] <verb> ...   (see service/admin.h)
#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

#include "service/admin.h"
#include "service/command_line.h"
#include "service/demo/demo_builds.h"
#include "service/launcher_service.h"

namespace {

// Runs one of two jobs: a leading admin passes the remaining arguments to runAdmin, and anything
// else goes to serve. serve turns options into ServiceOptions, starts the service and blocks until
// a stop signal has made the stopper thread stop it. Option values refused here surface as
// UsageError, which main answers with this text and exit code 2, while other standard exceptions
// give exit code 1.
constexpr const char* kUsage = "usage: cvn-service --data DIR [--database postgresql://USER@HOST:PORT/DB]\n"
                               "                   [--listen 127.0.0.1:PORT] [--demo] [--demo-size small|large]\n"
                               "                   [--quiet | --request-log FILE] [--publisher-key FILE] [--content ROOT]\n"
                               "                   [--download-base URL] [--throttle BYTES_PER_SECOND]\n"
                               "       cvn-service admin --data DIR [--database URL] <verb> [options]\n";

void parseListen(const std::string& text, cvn::service::ServiceOptions& options)
{
    // Splitting at the last colon keeps a host that itself contains colons whole: "[::1]:8443"
    // gives "[::1]" and 8443.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos)
        throw cvn::service::UsageError("--listen takes HOST:PORT");
    options.host = text.substr(0, colon);
    // std::stoi stops at the first character that is no digit, so used must equal the length after
    // the colon: "80x" uses 2 of 3 and is refused. Its own exceptions and the one thrown here are
    // all std::logic_error, so one handler covers them.
    try {
        std::size_t used = 0;
        options.port = std::stoi(text.substr(colon + 1), &used);
        if (used != text.size() - colon - 1 || options.port < 0 || options.port > 65535)
            throw std::invalid_argument("port");
    } catch (const std::logic_error&) {
        throw cvn::service::UsageError("--listen takes HOST:PORT with a port from 0 to 65535");
    }
}

std::int64_t positiveNumber(const std::string& text, const char* option)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An overflow sets error, and trailing text leaves end short of the last character, as in
    // "12k"; 0 and negative numbers parse but are refused by the last test.
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        throw cvn::service::UsageError(std::string(option) + " takes a whole number above 0");
    return value;
}

int serve(std::vector<std::string> arguments)
{
    cvn::service::CommandLine args(std::move(arguments));
    cvn::service::ServiceOptions options;
    options.dataDir = args.requiredOption("data");
    options.databaseUrl = args.option("database");
    if (const auto listen = args.option("listen"))
        parseListen(*listen, options);
    options.demo = args.flag("demo");
    // The size is checked even when --demo is not given.
    options.demoSize = args.option("demo-size").value_or("small");
    if (!cvn::service::isDemoSize(options.demoSize))
        throw cvn::service::UsageError("--demo-size takes small or large");
    if (const auto key = args.option("publisher-key"))
        options.publisherKey = *key;
    if (const auto root = args.option("content"))
        options.contentRoot = *root;
    options.downloadBase = args.option("download-base");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (options.downloadBase && options.downloadBase->rfind("https://", 0) != 0)
        throw cvn::service::UsageError("--download-base must be an https address");
    if (const auto throttle = args.option("throttle"))
        options.throttleBytesPerSecond = positiveNumber(*throttle, "--throttle");
    options.logRequests = !args.flag("quiet");
    options.requestLog = args.option("request-log");
    // Must follow every option read above, so that only arguments none of them took are left to
    // object to.
    args.expectNothingElse();

    // SIGINT and SIGTERM are taken by a waiting thread that stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask, so it is set before the service exists. Otherwise a signal
    // could reach a thread that does not block it and end the process without service.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    cvn::service::LauncherService service(options);
    const auto endpoints = service.start();
    std::printf("cvn-service: serving %s (data %s)\n", endpoints.serviceBase.c_str(),
                std::filesystem::absolute(options.dataDir).c_str());
    // Into a pipe or file stdout is buffered, and the line could stay unseen while the service
    // runs.
    std::fflush(stdout);

    // Created only after start() has returned, so an exception from it leaves no thread to join.
    std::thread stopper([&service, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        service.stop();
    });
    service.wait();
    // Joining keeps service alive until the thread is done with it; destroying a joinable
    // std::thread would terminate the process.
    stopper.join();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments.front() == "admin") {
        arguments.erase(arguments.begin());
        cvn::service::SystemClock clock;
        return cvn::service::runAdmin(std::move(arguments), std::cin, std::cout, std::cerr, clock);
    }
    try {
        return serve(std::move(arguments));
    } catch (const cvn::service::UsageError& e) {
        std::fprintf(stderr, "cvn-service: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cvn-service: %s\n", e.what());
        return 1;
    }
}
