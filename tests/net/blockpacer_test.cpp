// The block size of a message on the line follows how fast the line takes the writes.

#include "net/blockpacer.h"
#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Write {
    double seconds; // how long the write took
    double now;     // when it ended
    QString log;    // the judgement's log line; empty: none
    int block;      // the block size afterwards
};

struct PacerCase {
    const char* name;
    double threshold;
    std::vector<Write> writes;
};

class BlockPacerTest : public ::testing::TestWithParam<PacerCase> {};

TEST_P(BlockPacerTest, JudgesWritesAtTheirIntervals)
{
    CZQBlockPacer pacer(0.0, GetParam().threshold);
    EXPECT_EQ(pacer.Block(), CZQBlockPacer::FirstBlock);
    int step = 0;
    for (const Write& w : GetParam().writes) {
        const std::optional<CZQBlockPacer::Judgement> judged = pacer.Written(w.seconds, w.now);
        EXPECT_EQ(judged ? judged->log : QString(), w.log) << "write " << step;
        EXPECT_EQ(pacer.Block(), w.block) << "write " << step;
        ++step;
    }
}

const QString up11264 = u"Block-Upgrade: 11264 (max:204800 - Try: 0)"_s;

INSTANTIATE_TEST_SUITE_P(Writes, BlockPacerTest,
                         ::testing::Values(
                             // Nothing is judged before the threshold, however fast the line is.
                             PacerCase{"QuietUntilTheThreshold", 3.0, {{0.01, 1.0, {}, 1024}, {0.01, 2.9, {}, 1024}}},
                             // A fast write raises the block and starts a new interval: the next judgement
                             // comes a progress interval later.
                             PacerCase{"FastWritesRaiseOncePerInterval",
                                       3.0,
                                       {{0.01, 3.0, up11264, 11264},
                                        {0.01, 3.5, {}, 11264},
                                        {0.01, 4.0, u"Block-Upgrade: 21504 (max:204800 - Try: 0)"_s, 21504}}},
                             // A slow write lowers block and ceiling (its log names the ceiling before) and
                             // keeps the interval open: the next write is judged at once. Raises under the
                             // lowered ceiling count; the third restores the ceiling, and only then does the
                             // block grow again.
                             PacerCase{"SlowWriteLowersTheCeilingForThreeRaises",
                                       3.0,
                                       {{0.01, 3.0, up11264, 11264},
                                        {0.5, 4.0, u"Block-Downgrade: 1024 (max:204800)"_s, 1024},
                                        {0.01, 4.1, u"Block-Upgrade: 1024 (max:1024 - Try: 1)"_s, 1024},
                                        {0.01, 5.1, u"Block-Upgrade: 1024 (max:1024 - Try: 2)"_s, 1024},
                                        {0.01, 6.1, u"Block-Upgrade: 1024 (max:1024 - Try: 3)"_s, 1024},
                                        {0.01, 7.1, up11264, 11264}}},
                             // A slow write never takes the block below the smallest.
                             PacerCase{"NeverBelowTheSmallestBlock",
                                       1.0,
                                       {{0.2, 1.0, u"Block-Downgrade: 1024 (max:204800)"_s, 1024},
                                        {0.2, 1.1, u"Block-Downgrade: 1024 (max:1024)"_s, 1024}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockPacer, GrowsToTheLargestBlockAndNoFurther)
{
    CZQBlockPacer pacer(0.0, 1.0);
    double now = 1.0;
    for (int i = 0; i < 40; ++i, now += 1.0)
        ASSERT_TRUE(pacer.Written(0.01, now));
    EXPECT_EQ(pacer.Block(), CZQBlockPacer::LargestBlock);
}

TEST(BlockPacer, RateCountsWhatWentOutSinceTheIntervalStarted)
{
    CZQBlockPacer pacer(10.0, 2.0);
    pacer.Count(3000);
    pacer.Count(1000);
    const std::optional<CZQBlockPacer::Judgement> first = pacer.Written(0.01, 12.0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rate, 2000);
    // The raise started a new interval: only what came after counts.
    pacer.Count(500);
    const std::optional<CZQBlockPacer::Judgement> second = pacer.Written(0.01, 13.0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->rate, 500);
}

} // namespace
