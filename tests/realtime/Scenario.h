#pragma once

#include "AudioHost.h"

#include <functional>
#include <vector>

namespace corvo::realtime
{

/** One way of using the processor while it plays: settings made before it starts and changes made
    between blocks. runScenario plays it through every host setup and block plan. */
struct Scenario
{
    /** Identifier-safe name, used in the test's name. */
    const char* name;

    /** Settings made on the message thread before the first prepare. May be empty. */
    std::function<void (AudioHost&)> configure;

    /** Called on the message thread before each block with the block's index since the last
        prepare; changes parameters, restores state, pokes the editor fields. May be empty. */
    std::function<void (AudioHost&, int block)> betweenBlocks;
};

/** The setups runScenario prepares for, in order: 44.1 kHz stereo, 48 kHz mono with an odd maximum
    block, 96 kHz stereo. The processor is re-prepared between them without being recreated. */
const std::vector<HostSetup>& hostSetups();

/** Block lengths played after each prepare for a given maximum: full blocks, blocks of 0 and 1
    samples, odd lengths and lengths just under the maximum. `settle` marks a pause for background work. */
std::vector<int> blockPlan (int maximumBlockSize);

/** Marks a pause in blockPlan's list. */
constexpr int settle = -1;

/** Plays `scenario` on `host`: configure, then for each host setup prepare and play the block plan,
    calling betweenBlocks before each block and pausing at each `settle`. Fails the test at once if
    the audio-thread checks are not live in this binary. */
void runScenario (AudioHost& host, const Scenario& scenario);

} // namespace corvo::realtime
