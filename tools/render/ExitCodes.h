#pragma once

namespace corvo::render
{

/** The exit status of sorrel-render. Scripts branch on these numbers, so they never change meaning;
    a new kind of failure gets a new number. --help prints the same list. */
enum class ExitCode
{
    success = 0, ///< everything was written
    internalError = 1, ///< an unexpected failure inside the tool (a bug: please report it)
    usage = 2, ///< bad command line: unknown option, missing or malformed argument
    unknownParameter = 3, ///< --set names a parameter ID that does not exist
    invalidValue = 4, ///< --set value out of range, not a number, unknown choice or switch word
    malformedState = 5, ///< --state file is not a settings block or "PARAMETERS" XML
    inputError = 6, ///< input (audio or --state) missing, unreadable or in an unsupported format
    outputError = 7, ///< output not writable, exists without --force, or would replace an input
    interrupted = 130 ///< stopped by SIGINT or SIGTERM; nothing was written
};

/** The value to return from main(). */
constexpr int toExitStatus (ExitCode code) noexcept
{
    return static_cast<int> (code);
}

} // namespace corvo::render
