/*
 * Builds the --list-params output from the catalogue, either as text rows in fixed-width columns
 * or as a JSON array. It reuses describeAcceptedValues, formatParameterValue and formatNumber, so
 * the listing shows ranges and defaults the same way the --set error messages do.
 */
#include "ParameterListing.h"

#include "ParameterAssignment.h"

namespace corvo::render
{

namespace
{
    // Column widths for the text rows. A longer ID or name is not cut; it only pushes the
    // following columns to the right.
    constexpr int indexWidth = 4;
    constexpr int idWidth = 14;
    constexpr int nameWidth = 22;
    constexpr int kindWidth = 7;

    const char* kindName (ParameterKind kind)
    {
        switch (kind)
        {
            case ParameterKind::floating:
                return "float";
            case ParameterKind::toggle:
                return "switch";
            case ParameterKind::choice:
                return "choice";
        }

        // Reached only for a value outside the enumeration, which then gets an empty kind column.
        return "";
    }
} // namespace

juce::String formatParameterListText()
{
    juce::String text;
    const auto& catalogue = parameterCatalogue();

    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& parameter = catalogue[i];
        // Numbers are one-based for people to read, while ParameterAssignment::index stays
        // zero-based.
        auto row = juce::String (i + 1).paddedLeft (' ', indexWidth) + "  " + parameter.id.paddedRight (' ', idWidth) +
                   "  " + parameter.name.paddedRight (' ', nameWidth) + "  " +
                   juce::String (kindName (parameter.kind)).paddedRight (' ', kindWidth) + "  " +
                   describeAcceptedValues (parameter);

        if (parameter.kind == ParameterKind::floating)
            row << ", step " << (parameter.step > 0.0f ? formatNumber (parameter.step) : juce::String ("continuous"));

        row << ", default " << formatParameterValue (parameter, parameter.defaultValue);
        text << row << "\n";
    }

    return text;
}

juce::String formatParameterListJson()
{
    juce::Array<juce::var> list;
    const auto& catalogue = parameterCatalogue();

    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& parameter = catalogue[i];
        // min, max and step come from range() rather than from the spec's own fields. tidyNumber
        // keeps 32-bit values such as 0.1f from showing float noise in the JSON.
        const auto range = parameter.range();
        auto entry = std::make_unique<juce::DynamicObject>();

        entry->setProperty ("index", (int) i + 1);
        entry->setProperty ("id", parameter.id);
        entry->setProperty ("name", parameter.name);
        entry->setProperty ("kind", kindName (parameter.kind));
        entry->setProperty ("min", tidyNumber (range.start));
        entry->setProperty ("max", tidyNumber (range.end));
        entry->setProperty ("step", tidyNumber (range.interval));
        entry->setProperty ("centre",
                            parameter.centre > 0.0f ? juce::var (tidyNumber (parameter.centre)) : juce::var());
        entry->setProperty ("unit", parameter.unit);
        entry->setProperty ("default", tidyNumber (parameter.defaultValue));
        entry->setProperty ("defaultText", formatParameterValue (parameter, parameter.defaultValue));

        if (parameter.kind == ParameterKind::choice)
        {
            juce::Array<juce::var> choices;
            for (const auto& choice : parameter.choices)
                choices.add (choice);

            entry->setProperty ("choices", choices);
        }

        // release() hands the object to the var, which then owns it.
        list.add (juce::var (entry.release()));
    }

    // The true argument puts the whole array on one line, which is why Main appends the newline
    // itself.
    return juce::JSON::toString (list, true);
}

} // namespace corvo::render
