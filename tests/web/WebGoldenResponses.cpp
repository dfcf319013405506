// Writes the golden responses the page's curve math is tested against (tests/web/curves.test.mjs):
// levels in dB from the processor's own design library for a table of settings. Run it with an output
// path to regenerate tests/web/golden-responses.json; the ctest web_golden_current checks that the
// committed file still matches what the design library gives.

#include "AnalogueResponse.h"
#include "BandDesign.h"
#include "BandTypes.h"
#include "Biquad.h"
#include "GlobalTilt.h"
#include "PassiveAnalogue.h"
#include "PassiveSection.h"
#include "SlopedMagnitude.h"
#include "dsp/BoostDifference.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace corvo::design;

/** Rate at which the page evaluates its digital mirrors. */
constexpr double pageRate = 48000.0;
// Sixty-one points give sixty equal steps across three decades, twenty per decade.
constexpr int pointCount = 61;

// Point i is 20 * 1000^(i/60): i = 0 gives 20 Hz, i = 30 gives 20 * sqrt(1000), about 632.5 Hz,
// and i = 60 gives 20 kHz. It is rebuilt for the header and for every case, always the same
// values, so each case's levels line up index by index with the header's frequency list.
std::vector<double> frequencies()
{
    std::vector<double> f;
    for (int i = 0; i < pointCount; ++i)
        f.push_back (20.0 * std::pow (1000.0, i / double (pointCount - 1)));
    return f;
}

// The magnitude is floored at 1e-300 so an exact zero of the response prints as -6000 dB rather
// than minus infinity, which %g would write as text JSON cannot parse.
double db (std::complex<double> h)
{
    return 20.0 * std::log10 (std::max (std::abs (h), 1e-300));
}

// Ten significant digits: 48000 prints as 48000 and 0.7071 as 0.7071, while very small or large
// values switch to exponent form; forty characters hold any such result.
std::string number (double v)
{
    char text[40];
    std::snprintf (text, sizeof text, "%.10g", v);
    return text;
}

// `first` tells add whether a comma must precede the next case, so the cases array never gets a
// leading or trailing comma.
struct Writer
{
    FILE* out;
    bool first = true;

    /** One case: what the page evaluates (as a JSON object of its inputs), and the reference levels. */
    void add (const std::string& name, const std::string& what, double toleranceDb,
              const std::function<double (double)>& reference)
    {
        // `what` is spliced in raw and must already be JSON key/value pairs; `name` is written
        // without escaping, so it must hold no quote or backslash.
        std::fprintf (out, "%s\n    { \"name\": \"%s\", %s, \"tol\": %s, \"db\": [", first ? "" : ",", name.c_str(),
                      what.c_str(), number (toleranceDb).c_str());
        first = false;
        bool firstPoint = true;
        for (const double f : frequencies())
        {
            std::fprintf (out, "%s%s", firstPoint ? "" : ", ", number (reference (f)).c_str());
            firstPoint = false;
        }
        std::fprintf (out, "] }");
    }
};

// phaseMode is a sibling of the band object, not inside it; it defaults to 0, and only the
// cut/boost targets pass 3.
std::string bandJson (int type, double f, double g, double q, int slope, int phaseMode = 0)
{
    return "\"band\": { \"type\": " + std::to_string (type) + ", \"f\": " + number (f) + ", \"g\": " + number (g) +
           ", \"q\": " + number (q) + ", \"slope\": " + std::to_string (slope) +
           " }, \"phaseMode\": " + std::to_string (phaseMode);
}

// designBand fills the cascade and returns how many sections it used, and only those are
// evaluated. The band is redesigned for each of the 61 points of a case.
double digitalBandDb (int type, double f, double g, double q, int slope, double evalHz)
{
    SectionCascade cascade;
    const int count = designBand (cascade, f, g, q, type, slope, pageRate);
    return db (cascadeResponse (cascade, count, evalHz, pageRate));
}

void writeCases (Writer& w)
{
    // Exact digital mirrors: shelves at every slope and peaked q, high cuts at every slope.
    const double shelfQs[] = { 0.5, 1.0, 2.5, 6.0 };
    for (const int type : { 1, 2 })
        for (int slope = 0; slope < 10; ++slope)
            for (const double q : shelfQs)
                for (const double g : { -9.0, 6.0 })
                {
                    // Low shelves (type 1) sit at 180 Hz, high shelves (type 2) at 5200 Hz.
                    const double f = type == 1 ? 180.0 : 5200.0;
                    // Every shelf q is tried only at slope 0; steeper slopes keep q = 1. That
                    // gives 8 + 9 * 2 = 26 cases per type, 52 in all.
                    if (slope != 0 && q != 1.0)
                        continue;
                    w.add ("shelf t" + std::to_string (type) + " s" + std::to_string (slope) + " q" + number (q) +
                               " g" + number (g),
                           bandJson (type, f, g, q, slope), 0.01,
                           [=] (double x) { return digitalBandDb (type, f, g, q, slope, x); });
                }
    // 21 kHz lies close to the 24 kHz Nyquist of pageRate, and 40 Hz near the bottom of the axis.
    for (const double f : { 40.0, 14000.0, 21000.0 })
        w.add ("shelf near the edges " + number (f), bandJson (2, f, 12.0, 3.0, 0), 0.01,
               [=] (double x) { return digitalBandDb (2, f, 12.0, 3.0, 0, x); });

    // Ten slopes times two q give twenty high cut cases, all with zero gain.
    for (int slope = 0; slope < 10; ++slope)
        for (const double q : { 0.7071, 2.0 })
            w.add ("high cut s" + std::to_string (slope) + " q" + number (q), bandJson (4, 1000.0, 0.0, q, slope), 0.01,
                   [=] (double x) { return digitalBandDb (4, 1000.0, 0.0, q, slope, x); });
    w.add ("high cut near Nyquist", bandJson (4, 19000.0, 0.0, 4.0, 1), 0.01,
           [=] (double x) { return digitalBandDb (4, 19000.0, 0.0, 4.0, 1, x); });

    // The analogue references the page's closed forms share with the processor.
    const auto analogue = [&] (int type, double f, double g, double q)
    {
        w.add ("analogue t" + std::to_string (type), bandJson (type, f, g, q, 0), 0.01,
               [=] (double x) { return db (analogueBandResponse (pageRate, type, f, g, q, x)); });
    };
    analogue (0, 1000.0, 6.0, 1.5);
    analogue (0, 300.0, -8.0, 0.6);
    analogue (5, 2000.0, 0.0, 3.0);
    analogue (6, 800.0, 6.0, 1.0);
    analogue (7, 1200.0, 5.0, 1.2);
    analogue (8, 1500.0, 4.0, 0.8);
    analogue (9, 1000.0, 0.0, 1.0);
    analogue (10, 100.0, 6.0, 4.0);
    analogue (11, 6000.0, 5.0, 1.0);
    analogue (12, 8000.0, -6.0, 1.0);
    analogue (13, 1500.0, 6.0, 1.0);
    analogue (14, 120.0, 5.0, 1.0);
    analogue (15, 6000.0, -5.0, 1.0);
    analogue (16, 80.0, 0.0, 1.0);
    analogue (17, 200.0, 6.0, 1.0);
    analogue (18, 2500.0, -4.0, 2.0);

    // Approximations the page draws in place of the digital design (tolerances measured and stated in
    // the test): the low cut from analogue Butterworth sections, steep bells, band pass on the unwarped
    // axis, the global tilt from analogue shelves.
    for (int slope = 0; slope < 10; ++slope)
        w.add ("low cut s" + std::to_string (slope), bandJson (3, 100.0, 0.0, 0.7071, slope), -1.0,
               [=] (double x) { return digitalBandDb (3, 100.0, 0.0, 0.7071, slope, x); });
    // A tol of -1 is written for these approximate cases instead of a level; their tolerances are
    // stated in the test itself.
    for (const int slope : { 1, 2, 4, 7, 9 })
        w.add ("steep bell s" + std::to_string (slope), bandJson (0, 1000.0, 6.0, 1.0, slope), -1.0,
               [=] (double x) { return digitalBandDb (0, 1000.0, 6.0, 1.0, slope, x); });
    w.add ("band pass", bandJson (20, 1000.0, 0.0, 2.0, 0), -1.0,
           [=] (double x) { return digitalBandDb (20, 1000.0, 0.0, 2.0, 0, x); });
    w.add ("flat tilt", bandJson (19, 1000.0, 6.0, 1.0, 0), -1.0,
           [=] (double x) { return digitalBandDb (19, 1000.0, 6.0, 1.0, 0, x); });
    for (const double tilt : { -6.0, 3.0 })
        w.add ("global tilt " + number (tilt), "\"tilt\": " + number (tilt), -1.0,
               [=] (double x)
               {
                   SectionCascade cascade;
                   const int count = designGlobalTilt (cascade, tilt, pageRate);
                   return db (cascadeResponse (cascade, count, x, pageRate));
               });

    // The cut/boost mode's cut targets: the processor's sloped magnitudes.
    const auto target = [&] (int type, double f, double g, double q, int slope)
    {
        // Only the cuts (types 3 and 4) pass half of cutSlopeOrder for their slope; bells and
        // shelves pass 1.0.
        const double half = type == 3 || type == 4 ? cutSlopeOrder (slope) / 2.0 : 1.0;
        w.add ("target t" + std::to_string (type) + " s" + std::to_string (slope) + " g" + number (g),
               bandJson (type, f, g, q, slope, 3), 0.01,
               [=] (double x) { return 20.0 * std::log10 (slopedBandMagnitude (type, x, f, g, q, pageRate, half)); });
    };
    // All targets are written with phaseMode 3, the mode whose cut targets these are.
    target (0, 1000.0, -6.0, 1.0, 0);
    target (0, 8000.0, -10.0, 3.0, 2);
    target (1, 200.0, -6.0, 1.0, 0);
    target (2, 6000.0, -4.0, 0.7, 0);
    for (const int slope : { 0, 1, 3, 4, 9 })
    {
        target (3, 120.0, 0.0, 0.7071, slope);
        target (4, 5000.0, 0.0, 1.5, slope);
    }

    // Saturation bands: the cookbook boost sections at the host rate times the oversampling.
    const double hostRates[] = { 44100.0, 96000.0 };
    // Factors are indexed by satQuality: quality 2 on a 44.1 kHz host designs at 352.8 kHz. Two
    // hosts, three qualities and four types make 24 cases.
    const int factors[] = { 1, 4, 8 };
    for (const double host : hostRates)
        for (int quality = 0; quality < 3; ++quality)
            for (const int type : { 0, 1, 2, 13 })
            {
                const double rate = host * factors[quality];
                // Type 1 sits at 150 Hz, type 2 at 7 kHz, and types 0 and 13 at 2.5 kHz.
                const double f = type == 1 ? 150.0 : type == 2 ? 7000.0 : 2500.0;
                w.add ("kas t" + std::to_string (type) + " " + number (host) + " x" + std::to_string (factors[quality]),
                       "\"kas\": { \"type\": " + std::to_string (type) + ", \"f\": " + number (f) +
                           ", \"g\": 7, \"q\": 1.4 }, \"hostFs\": " + number (host) +
                           ", \"satQuality\": " + std::to_string (quality),
                       0.01,
                       [=] (double x)
                       {
                           auto s = corvo::designBoostDifference (corvo::boostFamilyOf (type), f, 7.0, 1.4, rate);
                           // The section adds H - 1 to the signal: numerator b - a over a; adding 1
                           // gives back the boost section itself.
                           s.b0 += 1.0;
                           // Raising b1 and b2 by the denominator's a1 and a2, with b0 raised by
                           // 1, turns the numerator b - a back into b.
                           s.b1 += s.a1;
                           s.b2 += s.a2;
                           // The section is evaluated at the oversampled design rate, not
                           // pageRate: at 44.1 kHz times 4, 1 kHz maps to 2π * 1000 / 176400,
                           // about 0.0356 rad per sample.
                           return db (sectionResponse (s, 2.0 * 3.14159265358979323846 * x / rate));
                       });
            }

    // The passive section's analogue form.
    struct Passive
    {
        PassiveSettings s;
        bool unity;
    };
    // The unity flag alternates true, false, true, false over the four settings and is written
    // into the JSON and passed to passiveAnalogueDb.
    const Passive passives[] = {
        { { 5.5, 2.0, 4.2, 6.0, 1.5, 1, 5, 1 }, true },
        { { 10.0, 10.0, 10.0, 0.0, 10.0, 3, 6, 2 }, false },
        { { 0.0, 7.5, 0.0, 5.0, 0.0, 0, 0, 0 }, true },
        { { 3.25, 0.0, 8.0, 10.0, 4.0, 2, 3, 1 }, false },
    };
    // Names these cases "passive 0" to "passive 3" in table order.
    int index = 0;
    for (const auto& p : passives)
    {
        const auto& s = p.s;
        w.add ("passive " + std::to_string (index++),
               "\"pultec\": { \"lowBoost\": " + number (s.lowBoost) + ", \"lowAtten\": " + number (s.lowAtten) +
                   ", \"highBoost\": " + number (s.highBoost) + ", \"bandwidth\": " + number (s.bandwidth) +
                   ", \"highAtten\": " + number (s.highAtten) + ", \"lowFreq\": " + std::to_string (s.lowFreq) +
                   ", \"highFreq\": " + std::to_string (s.highFreq) + ", \"attenSel\": " + std::to_string (s.attenSel) +
                   ", \"unity\": " + (p.unity ? "true" : "false") + " }",
               0.01, [=] (double x) { return passiveAnalogueDb (passiveModel (s), x, p.unity); });
    }
}
} // namespace

int main (int argc, char** argv)
{
    // With no argument the JSON goes to stdout; otherwise argv[1] is opened for writing and
    // truncated.
    FILE* out = argc > 1 ? std::fopen (argv[1], "w") : stdout;
    if (out == nullptr)
    {
        // Reached only when fopen fails, which needs argv[1] to have been given.
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    // The frequency list is written once at the top; each case's db array follows the same order.
    std::fprintf (out, "{\n  \"generator\": \"tests/web/WebGoldenResponses.cpp\",\n  \"frequencies\": [");
    bool first = true;
    for (const double f : frequencies())
    {
        std::fprintf (out, "%s%s", first ? "" : ", ", number (f).c_str());
        first = false;
    }
    std::fprintf (out, "],\n  \"cases\": [");
    Writer writer { out };
    writeCases (writer);
    std::fprintf (out, "\n  ]\n}\n");

    // Only a file this program opened is closed; stdout is left to process exit.
    if (out != stdout)
        std::fclose (out);
    return 0;
}
