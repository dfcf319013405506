#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace corvo
{

/** What the strict reader made of a settings text: the element, or why there is none. */
struct StateXmlReadResult
{
    std::unique_ptr<juce::XmlElement> element;
    juce::String problem; ///< empty when element is set
};

/** Reads a settings text with expat, a strict and long-fuzzed XML 1.0 parser, so that the
    framework's own XML reader, which is not safe on untrusted text, never sees what a host or a
    file hands us.

    Only well-formed XML 1.0 in UTF-8 (whatever encoding a declaration names) is accepted, without
    a document type declaration (no state of ours has one, and refusing it rules out entity
    expansion) and nested at most 64 elements deep (a state nests two). Anything else is refused.

    The element returned keeps what a restore reads and nothing else: the root's tag, and for each
    direct child its tag with its "id" and "value" attributes when present. Deeper elements, text,
    comments, processing instructions and every other attribute are dropped; that also bounds the
    work for a text of a million attributes, which the framework's element would store in a list
    searched once per attribute.

    Threading: pure function, callable from any thread. */
StateXmlReadResult readStateXml (const char* utf8, std::size_t bytes);

} // namespace corvo
