#pragma once
// Running `cvn` (or any program) as a player would, in a home folder of its own.

#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>
#include <string>

namespace cvn::test {

struct CliResult {
    int code = -1; // -1: the program crashed or did not end
    std::string out;
    std::string err;
};

// This process's environment with HOME, the XDG folders and the test vault inside home.
QProcessEnvironment homeEnvironment(const std::filesystem::path& home);

// Runs program to its end (at most a minute) with input on its standard input.
CliResult runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                     const std::string& input = {});

} // namespace cvn::test
