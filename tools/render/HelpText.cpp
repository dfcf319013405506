/*
 * Builds the tool's usage and help text as plain strings. usageLine lists the command forms, and
 * helpText puts that list in front of the full description of inputs, outputs, options, the
 * summary and exit codes, so the two never disagree about the forms. Nothing here parses or checks
 * an option. The text only states what other code does, so a change to a default, a range, a
 * format or an exit code must be repeated here by hand.
 */
#include "CommandLine.h"

namespace corvo::render
{

// Lists six command forms: a render (four lines), a response-only run, --list-params, --demo, a
// settings-only run, and --help or --version. Continuation lines are padded to sit under the first
// argument after sorrel-render, and each alternative form sits under sorrel-render itself; a new
// option has to keep that padding. The string ends in a newline.
juce::String usageLine()
{
    // Adjacent string literals join into one string, so each line needs its own \n and its own
    // leading spaces.
    return "usage: sorrel-render INPUT OUTPUT [--set ID=VALUE]... [--state FILE] [--save-state FILE]\n"
           "                     [--block N] [--compensate-latency] [--force] [--json] [--float]\n"
           "                     [--rate HZ] [--seconds S] [--channels 1|2] [--solo BAND]\n"
           "                     [--response-csv FILE] [--response-png FILE] [--spectrum-png FILE]\n"
           "       sorrel-render (--response-csv FILE | --response-png FILE)... [--state FILE] [--set ID=VALUE]...\n"
           "                     [--rate HZ] [--channels 1|2] [--save-state FILE] [--force] [--json]\n"
           "       sorrel-render --list-params [--json]\n"
           "       sorrel-render --demo [DIR] [--set ID=VALUE]... [--force] [--json]\n"
           "       sorrel-render [--state FILE] [--set ID=VALUE]... --save-state FILE [--force]\n"
           "       sorrel-render --help | --version\n";
}

// The exit code list repeats ExitCode's values: 0, 1 to 7 and 130. The generated-signal figures
// match the shown constants: peak 0.5 (generatedPeak, 20 log10 0.5 = -6.02 dBFS, written as -6), a
// sweep from 20 Hz to 0.9 x Nyquist (sweepStartHz, sweepTopFractionOfNyquist), and 6 s for the
// demo (demoSeconds). Change them together.
juce::String helpText()
{
    // This is a raw string literal, so quotes and backslashes need no escaping. The text must
    // never contain a closing parenthesis followed directly by a double quote, because that ends
    // the literal. It begins with a line break, and usageLine ends with one, so a blank line
    // separates the usage from the description.
    return usageLine() + R"(
Runs the Sorrel EQ processor over an audio file or a generated signal, offline, exactly as a host
would: it prepares the processor at the input's sample rate, feeds it blocks, and writes the result.

INPUT
  A WAV, AIFF, FLAC or Ogg Vorbis file (mono or stereo), or a generated signal:
    gen:impulse[:AT]    one sample of 0.5 (-6 dBFS) at AT seconds (default 0), silence elsewhere
    gen:noise[:SEED]    white noise, uniform, peak 0.5 (-6 dBFS); the same SEED gives the same noise
    gen:sweep           logarithmic sine sweep from 20 Hz to 0.9 x Nyquist, peak -6 dBFS
    gen:sine:FREQ       sine at FREQ Hz, peak -6 dBFS
    gen:demo            the demo signal of --demo: sweep, noise bursts and a chord
  A file literally named "gen:..." can be given as "./gen:...".

OUTPUT
  The format follows the extension: .wav, .aiff/.aif, .flac (24-bit integer) or .ogg (Vorbis,
  320 kbps). OUTPUT has the input's sample rate and channels. It is written to a temporary file
  beside it and renamed into place when complete, so no partial file is ever left behind. OUTPUT
  is never the INPUT (compared after resolving symbolic and hard links), and an existing OUTPUT is
  replaced only with --force.

OPTIONS
  --set ID=VALUE       set a parameter (repeatable; applied in order, after --state). VALUE is in the
                       parameter's own units (Hz, dB, ms, %), optionally followed by that unit
                       ("b3_freq=2500", "b3_gain=-4.5dB"); a choice takes its index or its text,
                       case-insensitive ("phaseMode=linear phase"); a switch takes 0, 1, on, off,
                       true or false. See --list-params for IDs, ranges and choices.
  --state FILE         load settings before the --set assignments: a settings block as hosts save it
                       (starts with "VC2!") or an XML file whose root element is PARAMETERS.
  --save-state FILE    write the settings in effect (after --set) to FILE: a binary settings block
                       when FILE ends in .bin, otherwise XML. Refuses to replace FILE without --force.
                       Without INPUT and OUTPUT only the settings are written.
  --response-csv FILE  write the magnitude response of the settings as CSV: a header line
                       "frequency_hz,mid_db,side_db", then 512 frequencies from 20 Hz to 20 kHz, log
                       spaced and anchored at 1 kHz (100 Hz, 1 kHz and 10 kHz are exact points), up to
                       0.49 x the sample rate. mid_db is what the Mid signal (L+R)/2 gets, side_db the
                       Side signal (L-R)/2: a Stereo band acts on both, a Mid or Side band on its own.
                       The levels come from the filters as they run: after a render, as it ended;
                       without INPUT and OUTPUT, once the processor has settled on silence at --rate
                       with --channels. Auto gain is not included. In a FIR phase mode the response
                       is the IIR design (no FIR kernel is built yet).
  --response-png FILE  draw the same response as a PNG picture (FILE must end in .png): log frequency
                       20 Hz to 20 kHz, dB grid, the Mid curve and, where it differs, the Side curve
                       dashed. Both response files follow the rules of OUTPUT: written whole or not
                       at all, never over an input, replacing a file only with --force.
  --spectrum-png FILE  after a render, draw the averaged magnitude spectrum of the input and of the
                       output as one PNG picture (FILE must end in .png): log frequency from 20 Hz
                       to the Nyquist frequency, dBFS from 0 (higher when the output goes over) down
                       to -140, so boosts, cuts, harmonics and aliasing show at a glance. Welch's
                       method: Hann frames of 8192 points at 48 kHz (scaled with the rate, about
                       5.9 Hz apart), 50 % overlap, power averaged over frames and channels; a
                       full-scale sine reads 0 dBFS. With --compensate-latency the output is
                       analysed as written. Needs INPUT and OUTPUT; follows the rules of OUTPUT.
  --block N            block size given to the processor, 1 to 65536 (default 512).
  --solo BAND          render what the editor's solo lets you hear for band BAND (1 to 24): only the
                       region the band acts on, through 24 dB/oct edges, faded in over 15 ms. The
                       band need not be on; its type, frequency and Q choose the region.
  --compensate-latency drop the first (reported latency) output samples and feed as much silence
                       after the input, so the output lines up with the input and has its length.
  --force              replace an existing OUTPUT or --save-state file.
  --json               print the summary as one JSON object on stdout (also for --list-params).
  --float              write 32-bit float WAV instead of 24-bit (OUTPUT must end in .wav). A default
                       setting then returns a float or 24-bit input bit for bit.
  --rate HZ            sample rate of a generated INPUT, 8000 to 384000 (default 48000).
  --seconds S          length of a generated INPUT in seconds (default 5; the demo signal: 6).
  --channels 1|2       channels of a generated INPUT (default 2).
  --list-params        print every parameter: ID, name, kind, range, step, default and choices.
  --demo [DIR]         render the demo signal with the demo settings (a low shelf, a bell and a high
                       cut) into DIR (default ./sorrel-demo, created when missing): demo-input.wav,
                       demo-output.wav, demo-settings.xml and demo-response.png.
  --help, -h           print this text.
  --version            print the version.

SUMMARY
  After a render, stdout shows the input, output, sample rate, channels, length, latency (samples
  and ms), peak and RMS levels in and out (dBFS; RMS of a full-scale sine reads -3.01), the peak
  difference between output and input, wall time, real-time factor and the FFT engine in use.
  Settings are shown at their parameter's precision. When a 24-bit WAV, AIFF or FLAC output had
  samples above full scale, the format cut them there: a "clipped" line, a warning on stderr naming
  how many and the peak, and the JSON fields clippedSamples and clippedPeakDbfs say so; --float keeps
  them, or the warning names the output gain that avoids them. Ogg Vorbis keeps them in its floating
  point data (players may still clip them).
  A progress bar appears on stderr when stderr is a terminal; otherwise progress lines appear only
  once a render has run for more than 2 seconds. stdout carries nothing but the summary.

EXIT CODES
  0    success
  1    internal error (a bug in the tool)
  2    usage: unknown option, missing or malformed argument, options that do not go together
  3    unknown parameter ID in --set (the closest ID is suggested)
  4    invalid value in --set: out of range (the range is named), not a number, unknown choice
       (the choices are listed) or switch word
  5    malformed --state file: not a settings block, not XML, or the root is not PARAMETERS
  6    INPUT or --state file missing or unreadable, or an unsupported audio format or channel count
  7    OUTPUT, --save-state, a response or spectrum file not writable, already there without
       --force, the same file as an input, or an unsupported output extension
  130  interrupted (SIGINT or SIGTERM); temporary files are removed. During a render the first
       interrupt stops at the next block; a second one, or one at any other moment (reading a
       settings file, writing), ends the tool at once.
)";
}

} // namespace corvo::render
