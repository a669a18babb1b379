/*
 * Reads arguments by consuming them: each successful lookup erases what it matched, so what
 * remains is what nobody asked for. The order of calls matters: takeWord cannot tell the value in
 * "--name value" from a verb, so options that may precede the verb are taken first, and
 * expectNothingElse comes last.
 */
#include "service/command_line.h"

namespace cvn::service {

std::optional<std::string> CommandLine::option(std::string_view name)
{
    const std::string plain = "--" + std::string(name);
    const std::string joined = plain + "=";
    for (auto it = m_arguments.begin(); it != m_arguments.end(); ++it) {
        // The "=" is part of the prefix, so looking for "port" does not match "--portable=1".
        if (it->rfind(joined, 0) == 0) {
            std::string value = it->substr(joined.size());
            m_arguments.erase(it);
            return value;
        }
        if (*it == plain) {
            if (it + 1 == m_arguments.end())
                throw UsageError(plain + " needs a value");
            // Copied before the erase, which invalidates the iterator.
            std::string value = *(it + 1);
            m_arguments.erase(it, it + 2);
            return value;
        }
    }
    return std::nullopt;
}

std::string CommandLine::requiredOption(std::string_view name)
{
    auto value = option(name);
    // "--name=" yields an empty value and is treated like a missing option.
    if (!value || value->empty())
        throw UsageError("--" + std::string(name) + " is required");
    return *value;
}

bool CommandLine::flag(std::string_view name)
{
    const std::string plain = "--" + std::string(name);
    for (auto it = m_arguments.begin(); it != m_arguments.end(); ++it)
        if (*it == plain) {
            m_arguments.erase(it);
            return true;
        }
    return false;
}

std::optional<std::string> CommandLine::takeWord()
{
    for (auto it = m_arguments.begin(); it != m_arguments.end(); ++it)
        if (it->rfind("--", 0) != 0) {
            std::string word = *it;
            m_arguments.erase(it);
            return word;
        }
    return std::nullopt;
}

void CommandLine::expectNothingElse() const
{
    if (!m_arguments.empty())
        throw UsageError("unexpected argument: " + m_arguments.front());
}

} // namespace cvn::service
