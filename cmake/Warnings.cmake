# Our own code builds -Wall -Wextra clean; JUCE's module sources get the framework's own flags.
add_library(sorrel_warnings INTERFACE)
target_compile_options(sorrel_warnings INTERFACE -Wall -Wextra -Wshadow -Wno-missing-field-initializers)
