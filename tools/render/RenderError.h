#pragma once

#include "ExitCodes.h"

#include <stdexcept>
#include <string>

namespace corvo::render
{

/** A failure the user can act on: the message is printed on stderr as it is, and the code becomes
    the exit status. Thrown wherever the problem is found; only main() catches it, after every
    temporary output has been removed by its owner's destructor. */
class RenderError : public std::runtime_error
{
public:
    RenderError (ExitCode exitCode, const std::string& message) : std::runtime_error (message), code (exitCode) {}

    /** Which class of failure this is. */
    ExitCode getCode() const noexcept { return code; }

private:
    ExitCode code;
};

} // namespace corvo::render
