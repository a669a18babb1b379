#pragma once
// A small reader of "--name value" / "--name=value" options and "--flag" switches for
// the service's and the publisher's commands. Every option is taken once; leftovers
// are an error, so a mistyped option is never silently ignored.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cvn::service {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> arguments) : m_arguments(std::move(arguments)) {}

    // The value of "--name"; throws UsageError when the option is given without a value.
    std::optional<std::string> option(std::string_view name);
    std::string requiredOption(std::string_view name);
    bool flag(std::string_view name);
    // The first argument that is not an option (the verb), taken out.
    std::optional<std::string> takeWord();
    // Throws UsageError naming the first argument not taken.
    void expectNothingElse() const;

private:
    std::vector<std::string> m_arguments;
};

} // namespace cvn::service
