/*
 * Transfers numbered batches of messages in both directions between two endpoints, A and B, over a
 * simulated faulty link and checks that they all arrive intact. A TransferPlan fixes the random
 * start, the link's faults, the message counts and special conditions such as a clock about to
 * wrap; TransferScenario runs it and returns a TransferOutcome to compare with the plan. The same
 * test body serves each plan, so a new network condition needs just another entry in the list.
 */
#include <gtest/gtest.h>

#include "tests/platform/kcp/transfer_scenario.h"

namespace Engine::Kcp::Testing {
namespace {

class KcpReliabilityTest : public ::testing::TestWithParam<TransferPlan> {};

TEST_P(KcpReliabilityTest, EveryMessageArrivesWholeAndInOrder)
{
    const TransferPlan& plan = GetParam();
    const TransferOutcome outcome = TransferScenario(plan).Run();

    // Equality rules out both a lost message and one delivered twice.
    EXPECT_EQ(outcome.deliveredAtoB, plan.messagesAtoB);
    EXPECT_EQ(outcome.deliveredBtoA, plan.messagesBtoA);
    EXPECT_EQ(outcome.mismatches, 0u);
    EXPECT_EQ(outcome.inputErrors, 0u);
    // The faults really happened.
    if (plan.faults.lossRate > 0) {
        // Guarded by the rate, since a plan with a rate of 0, such as the duplicates in
        // ReaderPausesCloseTheWindow, has nothing to count.
        EXPECT_GT(outcome.network.dropped, 0u);
    }
    if (plan.faults.duplicateRate > 0) {
        EXPECT_GT(outcome.network.duplicated, 0u);
    }
}

// Rates are fractions, 0.30 being 30 percent, and delays are in milliseconds.
LinkFaults Faults(double loss, double duplicates, uint32_t minDelay, uint32_t maxDelay)
{
    return LinkFaults{loss, duplicates, minDelay, maxDelay};
}

// The clock in the second plan starts 5000 ms before its largest value, so it wraps about five
// seconds into the run. Plan names become test names and have to be unique, without spaces.
INSTANTIATE_TEST_SUITE_P(
    LossyNetworks, KcpReliabilityTest,
    ::testing::Values(
        // Jitter of 10..90 ms reorders datagrams sent within the same 80 ms.
        TransferPlan{.name = "ThirtyPercentLossReorderedDuplicated",
                     .randomStart = 20240611,
                     .faults = Faults(0.30, 0.05, 10, 90),
                     .messagesAtoB = 10000,
                     .messagesBtoA = 1000},
        TransferPlan{.name = "ClockWrapsDuringTransfer",
                     .randomStart = 7,
                     .faults = Faults(0.10, 0.02, 5, 40),
                     .messagesAtoB = 1000,
                     .messagesBtoA = 1000,
                     .clockStart = 0xFFFFFFFFu - 5000},
        // B's reader stops for 3 s at a time: its window closes, A probes or
        // is told, and the flow resumes.
        TransferPlan{.name = "ReaderPausesCloseTheWindow",
                     .randomStart = 99,
                     .faults = Faults(0.20, 0.0, 10, 60),
                     .messagesAtoB = 1000,
                     .messagesBtoA = 100,
                     .readerPauseMs = 3000},
        TransferPlan{.name = "CongestionWindowOn",
                     .randomStart = 31,
                     .faults = Faults(0.10, 0.02, 10, 60),
                     .messagesAtoB = 1000,
                     .messagesBtoA = 100,
                     .congestionWindow = true}),
    [](const ::testing::TestParamInfo<TransferPlan>& info) { return info.param.name; });

}  // namespace
}  // namespace Engine::Kcp::Testing
