#pragma once

#include "Scenario.h"

namespace corvo::realtime
{

/** The ways the equaliser is used while it plays, for the processBlock real-time test: each band
    kind and output stage switched on, everything on at once, switched on while playing, automation
    and structural changes between blocks, bypass and auto-gain toggling, phase-mode and quality
    changes, state restores, and an open editor auditioning bands. Each runs in every phase mode and
    saturation quality, which the test sets before `configure`. */
const std::vector<Scenario>& equaliserScenarios();

} // namespace corvo::realtime
