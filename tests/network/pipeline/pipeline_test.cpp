/*
 * Checks that a Pipeline links its stages in the order they were added and passes a value through
 * them. Each Step adds one to the value and writes its tag to a shared trace, so the result gives
 * the number of stages run and the trace gives their order. Other tests cover duplicate and null
 * stages and the short type name used in the duplicate warning.
 */
#include "network/pipeline/pipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace Orvane::Pipeline {
namespace {

// Appends its tag to the trace and passes the value on, plus one.
class Step : public IPipe<int> {
public:
    Step(std::vector<char>& trace, char tag) : trace_(trace), tag_(tag) {}
    IPipe* next() const override { return next_; }
    void next(IPipe* value) override { next_ = value; }
    int Handle(int input) override
    {
        // Recorded before forwarding, so the trace shows the order in which stages are entered.
        trace_.push_back(tag_);
        return next_ != nullptr ? next_->Handle(input + 1) : input + 1;
    }

private:
    // Only a reference: the trace has to outlive the stage, which is why the tests declare it
    // first.
    std::vector<char>& trace_;
    char tag_;
    IPipe* next_ = nullptr;
};

// Gives SimpleTypeName a class nested in a template, where a scope separator follows the closing
// angle bracket.
template <typename T>
class Outer {
public:
    class Inner {};
};

TEST(Pipeline, EmptyPipelineReturnsInputUnchanged)
{
    Pipeline<int> pipeline;
    EXPECT_EQ(pipeline.LinkHandlers(), nullptr);
    EXPECT_EQ(pipeline.Execute(41), 41);
}

TEST(Pipeline, RunsStagesInAddOrderAndRelinksEachRun)
{
    std::vector<char> trace;
    Pipeline<int> pipeline;
    auto a = std::make_shared<Step>(trace, 'a');
    ASSERT_TRUE(pipeline.AddHandler(a));
    EXPECT_EQ(pipeline.Execute(0), 1);
    ASSERT_TRUE(pipeline.AddHandler(std::make_shared<Step>(trace, 'b')));
    ASSERT_TRUE(pipeline.AddHandler(std::make_shared<Step>(trace, 'c')));
    // The first run had 'a' as the only stage. This run must link it to the new ones, so 0 becomes
    // 3 and the trace gains a, b, c after the earlier a.
    EXPECT_EQ(pipeline.Execute(0), 3);
    EXPECT_EQ(trace, (std::vector<char>{'a', 'a', 'b', 'c'}));
}

TEST(Pipeline, LinkLeavesTheLastStagesNextAlone)
{
    std::vector<char> trace;
    Pipeline<int> pipeline;
    auto first = std::make_shared<Step>(trace, 'a');
    auto last = std::make_shared<Step>(trace, 'b');
    Step outside(trace, 'x');
    last->next(&outside);
    pipeline.AddHandler(first);
    pipeline.AddHandler(last);
    EXPECT_EQ(pipeline.LinkHandlers(), first.get());
    EXPECT_EQ(first->next(), last.get());
    // Linking sets next only on stages that have a follower in the list, so the last stage can
    // still lead to something outside the pipeline.
    EXPECT_EQ(last->next(), &outside);
}

TEST(Pipeline, SameStageTwiceWarnsOnceAndKeepsOneEntry)
{
    Engine::LogCapture capture;
    std::vector<char> trace;
    Pipeline<int> pipeline;
    auto stage = std::make_shared<Step>(trace, 'a');
    EXPECT_TRUE(pipeline.AddHandler(stage));
    EXPECT_FALSE(pipeline.AddHandler(stage));
    EXPECT_TRUE(pipeline.AddHandler(std::make_shared<Step>(trace, 'b')));  // same type, other object
    // One warning for three calls: a duplicate is the same object, not another object of the same
    // class.
    EXPECT_EQ(capture.Messages(Engine::LogLevel::Warning),
              std::vector<std::string>{"pipeline 重复添加了 Step 实例"});
    pipeline.Execute(0);
    EXPECT_EQ(trace, (std::vector<char>{'a', 'b'}));
}

TEST(Pipeline, MissingStageIsRefused)
{
    Pipeline<int> pipeline;
    EXPECT_THROW(pipeline.AddHandler(nullptr), Engine::ArgumentNullException);
}

TEST(Pipeline, SimpleTypeNameDropsNamespacesButNotTemplateArguments)
{
    std::vector<char> trace;
    Step step(trace, 'a');
    EXPECT_EQ(step.TypeName(), "Step");
    // Only the scope in front of the outermost name is cut. The std:: inside the angle brackets
    // stays, while Outer<int>:: goes as a whole.
    EXPECT_EQ(SimpleTypeName(typeid(std::string)), "basic_string<char, std::char_traits<char>, std::allocator<char> >");
    EXPECT_EQ(SimpleTypeName(typeid(Outer<int>::Inner)), "Inner");
    EXPECT_EQ(SimpleTypeName(typeid(int)), "int");
}

}  // namespace
}  // namespace Orvane::Pipeline
