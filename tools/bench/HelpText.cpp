/*
 * Holds the two fixed texts the tool prints. The first is the synopsis, shown alone after a usage
 * error. The second is the full help: that synopsis followed by a description of the plug-in
 * reference, every option, the output and the exit statuses.
 */
#include "CommandLine.h"

namespace corvo::bench
{

// This text is also the start of helpText, so any change here shows in both places.
juce::String usageLine()
{
    // The trailing newline matters: Main writes the --help hint straight after this text, so
    // without it the hint would share the last synopsis line.
    return "usage: sorrel-bench PLUGIN [--format vst3|lv2] [--set ID_OR_NAME=VALUE]... [--rate HZ]\n"
           "                    [--block N] [--seconds S] [--warmup S] [--channels 1|2] [--json]\n"
           "       sorrel-bench PLUGIN [--format vst3|lv2] --list-params [--json]\n"
           "       sorrel-bench --help\n";
}

juce::String helpText()
{
    // The raw string opens with a newline, which after the synopsis's own trailing newline leaves
    // one blank line before the description. It also ends in a newline, since Main prints it
    // without adding one. The numbers in it are literals and must be changed together with the
    // code: the ranges (8000 to 384000, 1 to 65536, 1|2) with the limits in CommandLine.cpp, the
    // defaults with BenchOptions, the 8-block minimum with BenchOptions.cpp, and the exit list
    // with ExitCode, whose numbers scripts rely on.
    return usageLine() + R"(
Measures what a plug-in costs on the audio thread. It loads the plug-in through the VST3 or LV2
hosting a DAW built on JUCE uses, sets its parameters, prepares it, and calls processBlock on this
thread with blocks of white noise (uniform, peak 0.5, a different stream per channel) and an empty
MIDI buffer, as a host's audio callback would, with denormals flushed to zero. After a warm-up that
is not timed, and a moment of blocks with the message loop running between them (so that the
latency the plug-in reports reaches the host), each block is timed with a steady clock.

PLUGIN
  A VST3 bundle ("path/Name.vst3"), an LV2 bundle ("path/name.lv2": the plug-in it holds; give its
  URI when it holds several) or an LV2 plug-in URI. LV2 plug-ins are looked up in ~/.lv2,
  /usr/lib/lv2, /usr/local/lib/lv2, the folders in LV2_PATH and the folder of a given bundle.

OPTIONS
  --format vst3|lv2    how to load PLUGIN, when its name does not tell.
  --set ID_OR_NAME=VALUE
                       set a parameter before preparing (repeatable, applied in order). The
                       parameter is found by its host ID (VST3: the number; LV2: "sym:SYMBOL" or
                       "des:URI"), by the part of that ID after its last ':', by its name
                       (case-insensitive), or, for a VST3 built with JUCE, by the plug-in's own
                       parameter ID ("b3_gain"), in that order. VALUE is in the parameter's own units as
                       the plug-in displays them ("1000", "-6", "Bell", "on"); the value the
                       plug-in makes of it must display as VALUE again, or the run stops. Write
                       "norm:X" to give the host's normalised value X (0 to 1) instead.
  --rate HZ            sample rate, 8000 to 384000 (default 48000).
  --block N            samples per block, 1 to 65536 (default 512).
  --seconds S          audio measured, in seconds (default 10); the last block is whole.
  --warmup S           audio run before measuring, in seconds (default 0.5; at least 8 blocks).
  --channels 1|2       main input and output channels (default 2).
  --json               print the result (or the parameter list) as one JSON object.
  --list-params        print every parameter: index, host ID, name, current value, the values
                       at both ends of its range and the choices of a discrete one, then stop.
  --help               print this text.

OUTPUT
  The plug-in's name and format, rate, block, channels, the latency it reports, each parameter set
  and the value it took, the blocks measured, the mean, 99th-percentile (nearest rank) and
  longest block times in microseconds, the real-time budget of one block (block / rate), the core
  share (mean block time / budget: the part of one core the plug-in needs to keep up), the
  thread's CPU time over the measured audio (which leaves out time this thread was not running),
  and the output level against the input's in dB over half a second of blocks run after the
  measurement (a check that the settings do something: +6 dB bells raise it, a pass-through
  leaves it at 0).

EXIT STATUS
  0  the measurement or listing was printed
  1  internal error
  2  bad command line
  3  the plug-in cannot be found, loaded, or run with the requested channels
  4  --set names no parameter, or more than one
  5  --set value the plug-in cannot take as given
)";
}

} // namespace corvo::bench
