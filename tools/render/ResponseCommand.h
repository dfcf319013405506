#pragma once

#include "RenderOptions.h"

#include <ostream>

namespace corvo::render
{

/** --response-csv / --response-png without INPUT and OUTPUT: applies --state and --set, runs the
    processor on silence at --rate with --channels until its smoothers settle, and writes the
    response of the settings (and the --save-state file, when given). Prints the files written and
    what the response leaves out, as text or with --json as one JSON object. Throws RenderError;
    nothing is left behind then. */
void runResponseOnly (const RenderOptions& options, std::ostream& out);

} // namespace corvo::render
