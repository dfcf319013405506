#pragma once

#include "RenderOptions.h"

#include <atomic>
#include <ostream>

namespace corvo::render
{

/** The settings of the demo: a low shelf boost at 100 Hz, a bell cut at 1 kHz and a 24 dB/oct
    high cut at 14 kHz, as --set assignments. */
const juce::StringArray& demoAssignments();

/** --demo [DIR]: needs no input. Creates DIR when missing and writes
    - demo-input.wav: the demo programme (gen:demo),
    - demo-settings.xml: the demo settings plus any --set, loadable with --state,
    - demo-output.wav: demo-input.wav rendered with those settings,
    - demo-response.png: the response of those settings as the render left the filters,
    all four through temporary files, so an error leaves none of them behind. Prints the summary
    with the files written to `out`. Throws RenderError. */
void runDemo (const RenderOptions& options, std::ostream& out, const std::atomic<bool>& cancel);

} // namespace corvo::render
