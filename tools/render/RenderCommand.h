#pragma once

#include "RenderOptions.h"

#include <atomic>
#include <ostream>

namespace corvo::render
{

/** INPUT OUTPUT: opens the input, applies the settings, renders, and moves OUTPUT (and the
    --save-state file) into place only when everything worked. Prints the summary to `out`.
    Throws RenderError; nothing is left behind then. `cancel` stops the render between blocks. */
void runRender (const RenderOptions& options, std::ostream& out, const std::atomic<bool>& cancel);

/** --save-state without INPUT and OUTPUT: applies --state and --set and writes the settings.
    Prints what it wrote to `out`. Throws RenderError. */
void runSaveStateOnly (const RenderOptions& options, std::ostream& out);

} // namespace corvo::render
