#pragma once

#include <array>
#include <string>
#include <vector>

/** How closely the digital band designs follow their analogue references: for each band type and slope,
    the worst level difference up to 20 kHz over a grid of settings, at 44.1, 48 and 96 kHz. The table is
    published in docs/design-fidelity.md and guarded by a golden-value test.

    Threading: plain functions without shared state.
*/
namespace corvo::design::fidelity
{

/** Sample rates of the table's columns. */
constexpr std::array<double, 3> fidelityRates { 44100.0, 48000.0, 96000.0 };

/** Highest frequency compared. */
constexpr double fidelityTopHz = 20000.0;

/** Levels below this are compared as this level: deep in a stopband the difference says nothing. */
constexpr double fidelityFloorDb = -60.0;

/** Where the worst deviation of a row was found at one sample rate. */
struct WorstCase
{
    double deviationDb = 0.0;
    double frequency = 0.0;
    double gainDb = 0.0;
    double q = 0.0;
    double evalHz = 0.0;
};

/** One row: a band type, its slope (-1 for types without one) and the worst case per rate. */
struct FidelityRow
{
    int type = 0;
    int slope = -1;
    std::array<WorstCase, fidelityRates.size()> worst {};
};

/** Measures every row: types 0 to 4 at every slope against slopedAnalogueResponse, the other types
    against analogueBandResponse. */
std::vector<FidelityRow> measureFidelity();

/** The measurement of one type and slope at one sample rate. */
WorstCase measureWorstCase (int type, int slope, double sampleRate);

/** The table as the Markdown page docs/design-fidelity.md. */
std::string renderFidelityMarkdown (const std::vector<FidelityRow>& rows);

/** A row read back from the page: its labels and the worst deviation per rate. */
struct PublishedRow
{
    std::string type;
    std::string slope;
    std::array<double, fidelityRates.size()> deviationDb {};
};

/** Reads the table rows of a page written by renderFidelityMarkdown. */
std::vector<PublishedRow> parseFidelityMarkdown (const std::string& markdown);

/** The labels a row is published under. */
std::string typeLabel (int type);
std::string slopeLabel (int slope);

} // namespace corvo::design::fidelity
