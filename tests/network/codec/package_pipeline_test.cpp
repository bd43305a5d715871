#include "network/codec/package_pipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "network/codec/compressor.h"
#include "network/codec/decompressor.h"
#include "network/codec/package_pipe.h"
#include "network/codec/packer.h"
#include "network/codec/unpacker.h"
#include "network/codec/writer.h"
#include "platform/core/log.h"

namespace Orvane::Network {
namespace {

// A stage that swaps in a context of its own, as a stage may.
class Redirect : public PackagePipe {
public:
    PackageContext& Handle(PackageContext&) override
    {
        own.buffer = &buffer;
        return own;
    }
    ByteToolkit::ByteBuffer buffer{4};
    PackageContext own;
};

TEST(PackagePipe, StageLinkedToItselfWarnsAndReturnsItsInput)
{
    Engine::LogCapture capture;
    Unpacker unpacker;
    unpacker.next(&unpacker);
    PackageContext context;
    EXPECT_EQ(&unpacker.Handle(context), &context);
    EXPECT_EQ(capture.Messages(Engine::LogLevel::Warning),
              std::vector<std::string>{"Unpacker 的下一个管道还是自身实例，会陷入死循环，因此在此中止"});
}

TEST(PackagePipe, StagesNameThemselvesBySimpleClassName)
{
    EXPECT_EQ(Packer().TypeName(), "Packer");
    EXPECT_EQ(Unpacker().TypeName(), "Unpacker");
    EXPECT_EQ(Compressor().TypeName(), "Compressor");
    EXPECT_EQ(Decompressor().TypeName(), "Decompressor");
}

TEST(Writer, HasNoBufferBeforeTheFirstRunThenKeepsTheContextThatCameOut)
{
    Writer writer;
    EXPECT_EQ(writer.GetBuffer(), nullptr);
    auto redirect = std::make_shared<Redirect>();
    writer.AddHandler(redirect);
    writer.Execute();
    EXPECT_EQ(writer.GetBuffer(), &redirect->buffer);
}

TEST(PackagePipeline, EmptyPipelineReturnsItsOwnContext)
{
    PackagePipeline pipeline;
    PackageContext& first = pipeline.Execute();
    EXPECT_EQ(&pipeline.Execute(), &first);
    EXPECT_EQ(first.buffer, nullptr);
    EXPECT_EQ(first.package, nullptr);
}

}  // namespace
}  // namespace Orvane::Network
