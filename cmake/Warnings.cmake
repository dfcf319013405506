# Our own code builds -Wall -Wextra clean; JUCE's module sources get the framework's own flags.
# Targets of our own link sorrel_warnings; sources compiled inside a target that also holds the
# framework's modules (sorrel_core) take SORREL_WARNING_FLAGS per file.
set(SORREL_WARNING_FLAGS -Wall -Wextra -Wshadow -Wno-missing-field-initializers)
if(NOT TARGET sorrel_warnings)
    add_library(sorrel_warnings INTERFACE)
    target_compile_options(sorrel_warnings INTERFACE ${SORREL_WARNING_FLAGS})
endif()
