#include "plugin/StateXmlReader.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <vector>

namespace corvo
{

namespace
{
    /** A saved state nests two levels deep; anything far deeper is not a state of ours. */
    constexpr int maximumNesting = 64;

    /** A saved state has one child per parameter (527); a thousand times more is not a state of
        ours either, and refusing it bounds the memory a crafted text can make us spend. */
    constexpr std::size_t maximumChildren = 1u << 19;

    /** Gathers the root and its direct children while expat reads. */
    class Builder
    {
    public:
        explicit Builder (XML_Parser p) : parser (p) {}

        void start (const XML_Char* tag, const XML_Char** attributes)
        {
            ++depth;

            if (depth > maximumNesting)
                return fail ("nests deeper than " + juce::String (maximumNesting) + " elements");

            if (depth == 1)
            {
                root = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (tag));
                return;
            }

            if (depth != 2)
                return;

            if (children.size() >= maximumChildren)
                return fail ("has more than " + juce::String ((juce::int64) maximumChildren) + " elements");

            auto child = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (tag));

            // expat refuses a repeated attribute, so each of these appears at most once.
            for (auto a = attributes; *a != nullptr; a += 2)
                if (std::strcmp (a[0], "id") == 0 || std::strcmp (a[0], "value") == 0)
                    child->setAttribute (a[0], juce::String::fromUTF8 (a[1]));

            children.push_back (std::move (child));
        }

        void end() { --depth; }

        void fail (const juce::String& why)
        {
            if (problem.isEmpty())
                problem = why;

            XML_StopParser (parser, XML_FALSE);
        }

        /** The root with its children in document order. Children are prepended from the last,
            since the framework's element appends by walking its whole list. */
        std::unique_ptr<juce::XmlElement> finish()
        {
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                root->prependChildElement (it->release());

            children.clear();
            return std::move (root);
        }

        juce::String problem;

    private:
        XML_Parser parser;
        int depth = 0;
        std::unique_ptr<juce::XmlElement> root;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    void XMLCALL onStart (void* user, const XML_Char* tag, const XML_Char** attributes)
    {
        static_cast<Builder*> (user)->start (tag, attributes);
    }

    void XMLCALL onEnd (void* user, const XML_Char*)
    {
        static_cast<Builder*> (user)->end();
    }

    void XMLCALL onDoctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Builder*> (user)->fail ("has a document type declaration");
    }

    /** Owns an expat parser. */
    struct ParserHandle
    {
        // The encoding given here overrides any declaration in the text: states are UTF-8.
        XML_Parser parser = XML_ParserCreate ("UTF-8");
        ~ParserHandle()
        {
            if (parser != nullptr)
                XML_ParserFree (parser);
        }
    };
} // namespace

StateXmlReadResult readStateXml (const char* utf8, std::size_t bytes)
{
    if (bytes > (std::size_t) INT_MAX)
        return { nullptr, "is too large" };

    ParserHandle handle;
    if (handle.parser == nullptr)
        return { nullptr, "could not be read (out of memory)" };

    Builder builder (handle.parser);
    XML_SetUserData (handle.parser, &builder);
    XML_SetElementHandler (handle.parser, onStart, onEnd);
    XML_SetStartDoctypeDeclHandler (handle.parser, onDoctype);
    XML_SetParamEntityParsing (handle.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    const auto status = XML_Parse (handle.parser, utf8, (int) bytes, XML_TRUE);

    if (builder.problem.isNotEmpty())
        return { nullptr, builder.problem };

    if (status != XML_STATUS_OK)
    {
        const auto code = XML_GetErrorCode (handle.parser);
        return { nullptr, "is not well-formed XML (line " +
                              juce::String ((juce::int64) XML_GetCurrentLineNumber (handle.parser)) + ": " +
                              juce::String (XML_ErrorString (code)) + ")" };
    }

    return { builder.finish(), {} };
}

} // namespace corvo
