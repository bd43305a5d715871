// Frame codec speed: pack+unpack round trips through the send and receive
// pipelines (strings against memcpy of the same bytes along the same road),
// and the compression stages against calling libsnappy directly on the same
// bytes. Figures are recorded in docs/network-wire.md.

#include <benchmark/benchmark.h>

#include <snappy.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "network/bytes/byte_buffer.h"
#include "network/codec/compressor.h"
#include "network/codec/const.h"
#include "network/codec/decompressor.h"
#include "network/codec/packer.h"
#include "network/codec/unpacker.h"
#include "tests/network/codec/wire_traffic.h"
#include "tests/network/codec/wire_test_support.h"

namespace {

using namespace Orvane::Network;
using Orvane::ByteToolkit::ByteBuffer;

void BM_PackUnpackTenFieldMessage(benchmark::State& state)
{
    Testing::WirePair wire(false);
    Testing::TenFieldTraffic traffic(wire);
    // Counts up across iterations, so successive round trips get different arguments.
    int32_t i = 0;
    for (auto _ : state) {
        traffic.RoundTrip(i++);
    }
    // Uses the sum the traffic gathers, so the compiler cannot drop the work as unused.
    benchmark::DoNotOptimize(traffic.sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PackUnpackTenFieldMessage);

// Text-like bytes: compressible, but not trivially.
std::string SampleText(size_t size)
{
    static const char* const words[] = {"guild", "player", "level", "item", "quest", "reward", "zone", "42", "7"};
    std::string text;
    // A fixed start value gives the same text on each run, so results can be compared.
    uint32_t state = 12345;
    while (text.size() < size) {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The first step gives 3554416254:
        // shifted by 16 that is 54236, remainder 2 by 9, so "level"; shifted by 8 it is 13884438,
        // remainder 3 by 5, so a space. The shifts skip the low bits, which repeat quickly in such
        // a generator.
        state = state * 1103515245u + 12345u;
        text += words[(state >> 16) % 9];
        text += (state >> 8) % 5 == 0 ? ',' : ' ';
    }
    // The loop adds whole words and can overshoot, so the text is cut to the exact size.
    text.resize(size);
    return text;
}

// One message holding one string of the argument's size, packed, handed
// to the reader and unpacked into a std::string.
void BM_PackUnpackString(benchmark::State& state)
{
    Testing::WirePair wire(false);
    Testing::WireLoopback loop(wire);
    const std::string payload = SampleText(static_cast<size_t>(state.range(0)));
    std::string restored;
    wire.unpacker->onUnpack([&] {
        Unpacker& u = *wire.unpacker;
        u.UnpackSByte();
        int16_t id = 0;
        while (u.TryGetPtoId(id)) {
            restored = u.UnpackString();
        }
    });
    for (auto _ : state) {
        loop.RoundTrip(12, [&](Packer& p) { p.PackString(payload); });
    }
    benchmark::DoNotOptimize(restored.data());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_PackUnpackString)->Arg(4096)->Arg(65536);

// The baseline of the string cases: memcpy of the same bytes along the
// same road, which moves each byte three times (into the frame, through
// the "socket" into the receive buffer, out into the result).
void BM_Memcpy(benchmark::State& state)
{
    const std::string source = SampleText(static_cast<size_t>(state.range(0)));
    std::vector<char> frame(source.size());
    std::vector<char> received(source.size());
    std::string result(source.size(), '\0');
    for (auto _ : state) {
        std::memcpy(frame.data(), source.data(), source.size());
        benchmark::ClobberMemory();
        std::memcpy(received.data(), frame.data(), frame.size());
        benchmark::ClobberMemory();
        std::memcpy(result.data(), received.data(), received.size());
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Memcpy)->Arg(4096)->Arg(65536);

// A packed frame of the sample text, as the packer leaves it for the stage.
struct PackedFrame {
    explicit PackedFrame(size_t size) : text(SampleText(size)), buffer(Const::COMMON_BUFFER_LEN)
    {
        // The length goes first, as four little-endian bytes, and the text follows. ViewInto then
        // places the head at HEADER_SIZE and gives the text's length as the header.
        buffer.WriteInt32(static_cast<int32_t>(text.size()), Orvane::ByteToolkit::Endianness::Little);
        buffer.WriteString(text);
    }
    // Points the package at the frame's payload, as EndPack does.
    void ViewInto(Package& package) const
    {
        package.CloneFrom(buffer);
        package.head = Const::HEADER_SIZE;
        package.header = static_cast<int32_t>(text.size());
    }
    std::string text;
    ByteBuffer buffer;
};

void BM_CompressorStage(benchmark::State& state)
{
    const PackedFrame frame(static_cast<size_t>(state.range(0)));
    Compressor compressor;
    // With a minimum of 0 no tested size falls below the limit for compression.
    compressor.minCompressSize(0);
    ByteBuffer emptied(Const::COMMON_BUFFER_LEN);
    Package package;
    for (auto _ : state) {
        // Set up anew in each round, so each call starts from the same uncompressed frame; this
        // small cost is part of the measured time.
        frame.ViewInto(package);
        PackageContext context{&emptied, &package};
        compressor.Handle(context);
        context.buffer->Reset();  // what the socket's send does
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The same sizes as in the raw benchmark below, so the difference between the two is what the
// stage adds.
BENCHMARK(BM_CompressorStage)->Arg(1024)->Arg(4096)->Arg(32767);

void BM_RawSnappyCompress(benchmark::State& state)
{
    const std::string text = SampleText(static_cast<size_t>(state.range(0)));
    // RawCompress does not check the room it is given, so the output must have the worst-case
    // size. It is allocated once, outside the loop.
    std::vector<char> output(snappy::MaxCompressedLength(text.size()));
    size_t outputLength = 0;
    for (auto _ : state) {
        snappy::RawCompress(text.data(), text.size(), output.data(), &outputLength);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawSnappyCompress)->Arg(1024)->Arg(4096)->Arg(32767);

// A compressed frame of the sample text, as the reader hands it on.
struct CompressedFrame {
    explicit CompressedFrame(size_t size) : text(SampleText(size))
    {
        // Compressed with libsnappy directly, so the decompression figures do not depend on the
        // Compressor stage.
        snappy::Compress(text.data(), text.size(), &block);
        storage = Orvane::ByteToolkit::SharedArray<uint8_t>::CopyOf(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(block.data()), block.size()));
    }
    Package View() const
    {
        Package view(storage, 0, static_cast<int32_t>(block.size()));
        // The header is the length of the compressed block, not of the text, combined with the
        // PACK_SIZE_MASK bits.
        view.header = static_cast<int32_t>(block.size()) | Const::PACK_SIZE_MASK;
        return view;
    }
    std::string text;
    std::string block;
    Orvane::ByteToolkit::SharedArray<uint8_t> storage;
};

void BM_DecompressorStage(benchmark::State& state)
{
    const CompressedFrame frame(static_cast<size_t>(state.range(0)));
    Decompressor decompressor;
    ByteBuffer received(Const::COMMON_BUFFER_LEN);
    Package package = frame.View();  // the stage only reads its input
    for (auto _ : state) {
        // The context is rebuilt in each round, so changes the stage makes to it do not carry over
        // to the next.
        PackageContext context{&received, &package};
        benchmark::DoNotOptimize(decompressor.Handle(context).package);
    }
    // Counts uncompressed bytes, as the raw benchmark does, so both rates have the same base.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecompressorStage)->Arg(1024)->Arg(4096)->Arg(32767);

void BM_RawSnappyUncompress(benchmark::State& state)
{
    const CompressedFrame frame(static_cast<size_t>(state.range(0)));
    // RawUncompress writes the whole original text without checking the room, so the output has
    // exactly that size.
    std::vector<char> output(frame.text.size());
    for (auto _ : state) {
        snappy::RawUncompress(frame.block.data(), frame.block.size(), output.data());
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawSnappyUncompress)->Arg(1024)->Arg(4096)->Arg(32767);

}  // namespace
