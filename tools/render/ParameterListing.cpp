#include "ParameterListing.h"

#include "ParameterAssignment.h"

namespace corvo::render
{

namespace
{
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

        return "";
    }
} // namespace

juce::String formatParameterListText()
{
    juce::String text;
    const auto& catalogue = parameterCatalogue();

    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& spec = catalogue[i];
        auto entry = juce::String (i + 1).paddedLeft (' ', indexWidth) + "  " + spec.id.paddedRight (' ', idWidth) +
                     "  " + spec.name.paddedRight (' ', nameWidth) + "  " +
                     juce::String (kindName (spec.kind)).paddedRight (' ', kindWidth) + "  " +
                     describeAcceptedValues (spec);

        if (spec.kind == ParameterKind::floating)
            entry << ", step " << (spec.step > 0.0f ? formatNumber (spec.step) : juce::String ("continuous"));

        entry << ", default " << formatParameterValue (spec, spec.defaultValue);
        text << entry << "\n";
    }

    return text;
}

juce::String formatParameterListJson()
{
    juce::Array<juce::var> list;
    const auto& catalogue = parameterCatalogue();

    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& spec = catalogue[i];
        const auto range = spec.range();
        auto entry = std::make_unique<juce::DynamicObject>();

        entry->setProperty ("index", (int) i + 1);
        entry->setProperty ("id", spec.id);
        entry->setProperty ("name", spec.name);
        entry->setProperty ("kind", kindName (spec.kind));
        entry->setProperty ("min", tidyNumber (range.start));
        entry->setProperty ("max", tidyNumber (range.end));
        entry->setProperty ("step", tidyNumber (range.interval));
        entry->setProperty ("centre", spec.centre > 0.0f ? juce::var (tidyNumber (spec.centre)) : juce::var());
        entry->setProperty ("unit", spec.unit);
        entry->setProperty ("default", tidyNumber (spec.defaultValue));
        entry->setProperty ("defaultText", formatParameterValue (spec, spec.defaultValue));

        if (spec.kind == ParameterKind::choice)
        {
            juce::Array<juce::var> choices;
            for (const auto& choice : spec.choices)
                choices.add (choice);

            entry->setProperty ("choices", choices);
        }

        list.add (juce::var (entry.release()));
    }

    return juce::JSON::toString (list, true);
}

} // namespace corvo::render
