/*
 * Runs long two-way KCP transfers over a lossy simulated link, one test per plan, and requires
 * complete, unaltered streams. Each plan fixes the seed, faults and message counts, and the
 * scenario runs on virtual time until both streams finish or the limit is reached.
 */
#include <gtest/gtest.h>

#include "tests/platform/kcp/transfer_scenario.h"

namespace Engine::Kcp::Testing {
namespace {

class KcpSoakTest : public ::testing::TestWithParam<TransferPlan> {};

TEST_P(KcpSoakTest, EveryMessageArrivesWholeAndInOrder)
{
    const TransferPlan& plan = GetParam();
    const TransferOutcome outcome = TransferScenario(plan).Run();

    EXPECT_EQ(outcome.deliveredAtoB, plan.messagesAtoB);
    EXPECT_EQ(outcome.deliveredBtoA, plan.messagesBtoA);
    // Delivered counts also advance for messages with wrong content, so matching totals alone
    // would not prove the streams intact.
    EXPECT_EQ(outcome.mismatches, 0u);
    EXPECT_EQ(outcome.inputErrors, 0u);
}

// A nonzero readerPauseMs makes B alternate: with 10000 it reads nothing for the first 10 s, then
// reads for 10 s.
TransferPlan Plan(std::string name, uint32_t randomStart, LinkFaults faults, size_t messages, uint32_t readerPauseMs = 0)
{
    TransferPlan plan;
    plan.name = std::move(name);
    plan.randomStart = randomStart;
    plan.faults = faults;
    plan.messagesAtoB = messages;
    plan.messagesBtoA = messages / 10;
    plan.maxMessageSize = MaxFragments * 1176;  // the largest message KCP takes at MTU 1200
    plan.readerPauseMs = readerPauseMs;
    // Hitting this limit ends the run with short delivered counts, so a stalled transfer fails
    // instead of looping forever.
    plan.virtualTimeLimitMs = uint64_t{48} * 3600 * 1000;
    return plan;
}

INSTANTIATE_TEST_SUITE_P(
    LongRuns, KcpSoakTest,
    ::testing::Values(Plan("ThirtyPercentLossSeed1", 1, {0.30, 0.05, 10, 90}, 100000),
                      Plan("ThirtyPercentLossSeed2", 2, {0.30, 0.05, 10, 90}, 100000),
                      Plan("ThirtyPercentLossSeed3", 3, {0.30, 0.05, 10, 90}, 100000),
                      Plan("FortyPercentLossWideJitter", 4, {0.40, 0.10, 1, 300}, 30000),
                      // Pauses longer than the first window probe (7 s).
                      Plan("LongReaderPauses", 5, {0.30, 0.05, 10, 90}, 10000, 10000)),
    [](const ::testing::TestParamInfo<TransferPlan>& info) { return info.param.name; });

}  // namespace
}  // namespace Engine::Kcp::Testing
