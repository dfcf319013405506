// Hosts hand over blocks of any size up to the prepared maximum, including single samples and empty
// blocks that carry only parameter changes. None of them may change what comes out.

#include "HostTestFixture.h"
#include "TestSignal.h"

using namespace sorrel::hosttest;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int maximumBlockSize = 1024;
constexpr int signalLength = 4099; // not a multiple of any block size below, so the last block is short

struct BlockCase
{
    int blockSize;
    bool emptyBlockBefore; // a zero-sample block before every block
};

const std::vector<BlockCase> blockCases {
    { 1, false }, { 7, false }, { 511, false }, { 1023, false }, { maximumBlockSize, false }, { 7, true },
};
} // namespace

class BlockSizes : public HostedPluginTest
{
};

TEST_P (BlockSizes, OddAndEmptyBlocksPassAudioThroughUnchanged)
{
    auto& processor = plugin->processor();
    plugin->prepare (sampleRate, maximumBlockSize);

    const auto input = makeTestSignal (processor.getTotalNumOutputChannels(), signalLength, sampleRate);

    for (const auto& c : blockCases)
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << c.blockSize
                                         << (c.emptyBlockBefore ? ", each after an empty block" : ""));

        const auto output = processInBlocks (processor, input, c.blockSize, c.emptyBlockBefore);
        EXPECT_EQ (countNonFinite (output), 0);
        EXPECT_LE (maxAbsDifference (input, output), passthroughTolerance);
    }
}

SORREL_HOST_TEST_FOR_BOTH_FORMATS (BlockSizes);
