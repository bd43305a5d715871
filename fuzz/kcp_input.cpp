// Peer-controlled datagrams into a KCP session that has data in flight.
// The input is a sequence of records: one byte of clock advance (ms), a
// little-endian u16 length, then that many datagram bytes (fewer at the
// end). After each record the session is updated and drained. Crashes,
// sanitizer reports, a packet above the MTU or a Recv that disagrees with
// PeekSize are bugs; negative Input results are the expected outcome for
// malformed datagrams.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/kcp/session.h"

using Engine::Kcp::Session;

namespace {

constexpr uint32_t Mtu = 1200;

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Session session(1000, [](std::span<const uint8_t> packet) { Require(packet.size() <= Mtu); });
    session.SetWindowSize(32, 128);
    session.SetNoDelay(true, 10, 2, true);
    session.SetMinRto(30);
    session.SetMtu(Mtu);

    uint32_t now = 0;
    session.Update(now);
    // Something for acknowledgements, skips and window changes to act on:
    // short messages and one of three fragments.
    const std::vector<uint8_t> small(10, 's');
    for (int i = 0; i < 40; ++i) {
        Require(session.Send(small) == 0);
    }
    Require(session.Send(std::vector<uint8_t>(3 * 1176, 'f')) == 0);
    session.Flush();

    std::vector<uint8_t> buffer;
    size_t at = 0;
    while (at + 3 <= size) {
        now += data[at];
        const size_t length = std::min<size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        at += 3;
        session.Input(std::span<const uint8_t>(data + at, length));
        at += length;

        session.Update(now);
        for (int32_t peek = session.PeekSize(); peek > 0; peek = session.PeekSize()) {
            buffer.resize(static_cast<size_t>(peek));
            Require(session.Recv(buffer) == peek);
        }
        Require(session.Check(now) - now <= session.Interval());
    }
    return 0;
}
