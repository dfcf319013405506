// sorrel_design_fidelity: measures how closely every band design follows its analogue reference and
// writes the table as Markdown, to the file given as the only argument or to standard output.

#include "FidelityTable.h"

#include <cstdio>
#include <fstream>
#include <iostream>

int main (int argc, char** argv)
{
    using namespace corvo::design::fidelity;

    if (argc > 2)
    {
        std::cerr << "usage: sorrel_design_fidelity [OUTPUT.md]\n";
        return 2;
    }

    const auto page = renderFidelityMarkdown (measureFidelity());

    if (argc == 1)
    {
        std::cout << page;
        return 0;
    }

    std::ofstream file (argv[1], std::ios::binary | std::ios::trunc);
    file << page;
    if (! file)
    {
        std::cerr << "sorrel_design_fidelity: cannot write " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
