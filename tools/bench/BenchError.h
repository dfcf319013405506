#pragma once

#include <stdexcept>
#include <string>

namespace corvo::bench
{

/** The exit status of sorrel-bench. Scripts branch on these numbers, so they never change meaning;
    a new kind of failure gets a new number. --help prints the same list. */
enum class ExitCode
{
    success = 0, ///< the measurement (or listing) was printed
    internalError = 1, ///< an unexpected failure inside the tool
    usage = 2, ///< bad command line: unknown option, missing or malformed argument
    loadError = 3, ///< the plug-in cannot be found, loaded, or run with the requested channels
    unknownParameter = 4, ///< --set names no parameter, or more than one
    invalidValue = 5 ///< --set value the plug-in cannot take as given
};

/** The value to return from main(). */
constexpr int toExitStatus (ExitCode code) noexcept
{
    return static_cast<int> (code);
}

/** A failure the user can act on: main() prints the message on stderr and exits with the code. */
class BenchError : public std::runtime_error
{
public:
    BenchError (ExitCode exitCode, const std::string& message) : std::runtime_error (message), code (exitCode) {}

    /** Which class of failure this is. */
    ExitCode getCode() const noexcept { return code; }

private:
    ExitCode code;
};

} // namespace corvo::bench
