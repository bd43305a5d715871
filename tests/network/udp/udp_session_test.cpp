// The datagram session on an injected clock, byte for byte: handshake,
// resends and time-outs, pings, the close handshake, refusals, and KCP
// traffic against a hand-driven server end.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "network/transport/udp_session.h"
#include "platform/core/log.h"
#include "platform/kcp/session.h"

namespace Orvane::Network {
namespace {

using Bytes = std::vector<uint8_t>;
using STATE = UdpSession::STATE;
using Engine::LogLevel;

// Starting time of the clock and, because Connect takes its provisional id from the clock, also
// the id used until the server assigns NewId. On the wire it is D2 04 00 00.
constexpr int32_t ConnectAt = 1234;
// Four different bytes, so a swapped byte order would show. Log texts print it in decimal as
// 16909060.
constexpr int32_t NewId = 0x01020304;
constexpr int32_t Token = 0x0BADF00D;

// Works on the unsigned bits, so negative values come out in two's complement: -2 gives FE FF FF
// FF.
Bytes Le32(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24)};
}

// The first argument is a copy, so shared constants such as Nonce stay unchanged.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 12:34:56.789 local time: the nonce is {789 & 0xFF, 56, 34, 12}.
const Bytes Nonce = {0x15, 0x38, 0x22, 0x0C};

// Drives one session by hand: tests move the clock, feed in packets and read what the callbacks
// recorded. Nothing runs in the background, so each effect can be tied to the call just made.
class UdpSessionTest : public ::testing::Test {
protected:
    UdpSessionTest()
    {
        // The span is only a view, so the bytes are copied to remain readable after the callback
        // returns.
        session.outputHandler = [this](std::span<const uint8_t> datagram) {
            sent.emplace_back(datagram.begin(), datagram.end());
        };
        session.establishedCallback = [this] { ++established; };
        session.connectTimeoutCallback = [this] { ++connectTimeouts; };
        session.closedCallback = [this](bool active) {
            closes.push_back(active);
            // Notes how many datagrams had gone out when the callback ran, which lets a test prove
            // that an answer was sent before the owner heard of the close.
            sentBeforeClose = sent.size();
        };
        session.readableCallback = [this](std::span<const uint8_t> message) {
            received.emplace_back(message.begin(), message.end());
        };
    }

    // Makes one jump with a single Update at its end, however long it is. Tests that need the
    // exact millisecond of an event call Frame(1) in a loop.
    void Frame(int32_t ms)
    {
        now += ms;
        session.Update();
    }

    // Hands the packet over directly, without encoding it, and at the current time. Its effects,
    // or an exception, are there when the call returns.
    void Receive(uint8_t cmd, int32_t sid, int32_t secret, const Bytes& data = {})
    {
        session.OnPacket(UdpPacket(cmd, sid, secret, data));
    }

    // Handshake at ConnectAt: ACK echoing the nonce, then the server's SYN.
    void Establish()
    {
        // The clock must still read ConnectAt here, or the provisional id would differ from the
        // one in the two replies below.
        session.Connect();
        Receive(UdpSession::CMD_ACK, ConnectAt, Token, Nonce);
        Receive(UdpSession::CMD_SYN, ConnectAt, Token, Le32(NewId));
        ASSERT_EQ(session.state(), STATE::ESTABLISHED);
        // Drops the handshake datagrams, so index 0 is the first one sent after it.
        sent.clear();
    }

    UdpPacket Sent(size_t index) const { return UdpPacket::Decode(sent.at(index)); }

    // The server's end of the KCP conversation: what it sends reaches the
    // session as DAT datagrams through DeliverToClient.
    void StartServerKcp()
    {
        // The conversation number must equal the id given to the client; otherwise the client's
        // KCP refuses the packets with -4.
        serverKcp = std::make_unique<Engine::Kcp::Session>(static_cast<uint32_t>(NewId),
                                                           [this](std::span<const uint8_t> packet) {
                                                               toClient.emplace_back(packet.begin(), packet.end());
                                                           });
        serverKcp->SetMtu(1200);
        // The arguments are no-delay mode, a 10 ms interval, fast resend after 2 skips, and
        // congestion control off. With congestion control on, the window would start small and a
        // large message would not leave in one flush.
        serverKcp->SetNoDelay(true, 10, 2, true);
        // Room for a 100 KB message in one flush.
        serverKcp->SetWindowSize(128, 128);
        // KCP needs a first update before a flush sends anything, so this has to come before
        // ServerSend.
        serverKcp->Update(static_cast<uint32_t>(now));
    }
    void DeliverToClient()
    {
        // The queue is emptied before the loop, so packets the server end produces during delivery
        // wait for the next call and cannot disturb the iteration.
        for (const Bytes& packet : std::exchange(toClient, {})) {
            Receive(UdpSession::CMD_DAT, NewId, Token, packet);
        }
    }
    // Leaves the resulting packets in toClient; the session sees none of them until
    // DeliverToClient runs.
    void ServerSend(const Bytes& message)
    {
        ASSERT_EQ(serverKcp->Send(message), 0);
        serverKcp->Flush();
    }

    // Declared before session, so it is built first and destroyed last and covers the session's
    // whole lifetime.
    Engine::LogCapture log;
    int32_t now = ConnectAt;
    // The clock function reads now afresh on each call, so assigning to now is enough to move the
    // session's time.
    UdpSession session{[this] { return now; }, [] { return UdpSession::WallClockTime{789, 56, 34, 12}; }};
    std::vector<Bytes> sent;
    size_t sentBeforeClose = 0;
    int established = 0;
    int connectTimeouts = 0;
    std::vector<bool> closes;
    std::vector<Bytes> received;
    std::unique_ptr<Engine::Kcp::Session> serverKcp;
    std::vector<Bytes> toClient;
};

TEST_F(UdpSessionTest, ConnectSendsSynWithProvisionalIdAndClockNonce)
{
    session.Connect();

    EXPECT_EQ(session.state(), STATE::CLIENT_SYN);
    EXPECT_EQ(session.sid(), ConnectAt);
    ASSERT_EQ(sent.size(), 1u);
    // Command 1, then id 1234, then -1 as the token because the server has not given one yet, then
    // the nonce.
    EXPECT_EQ(sent[0], (Bytes{0x01, 0xD2, 0x04, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x15, 0x38, 0x22, 0x0C}));
    EXPECT_EQ(log.Count(LogLevel::Info, "UDP Connect sid:1234"), 1);

    // A second Connect is refused with a warning and must not send another SYN or restart the
    // attempt.
    session.Connect();
    EXPECT_EQ(log.Count(LogLevel::Warning, "invalid in connect. except:NONE, got:CLIENT_SYN"), 1);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(UdpSessionTest, UnansweredSynIsResentAfterMoreThan200msUntilTheConnectTimeout)
{
    session.Connect();
    std::vector<int32_t> synTimes = {0};
    // Steps of 1 ms show the exact limits: a resend needs more than 200 ms since the last SYN, and
    // the time-out more than 5000 ms since Connect.
    for (int32_t t = 1; t <= 5001; ++t) {
        const size_t before = sent.size();
        Frame(1);
        if (sent.size() > before) {
            synTimes.push_back(t);
            // The clock has moved on, yet the resent SYN keeps the provisional id and nonce of the
            // first.
            EXPECT_EQ(sent.back(), sent.front());
        }
        EXPECT_EQ(connectTimeouts, t < 5001 ? 0 : 1) << t;
    }
    std::vector<int32_t> expected;
    // Gives 0, 201, 402 and so on up to 4824. The next would be 5025, after the time-out, so 25
    // SYNs go out in all.
    for (int32_t t = 0; t <= 5000; t += 201) {
        expected.push_back(t);
    }
    EXPECT_EQ(synTimes, expected);
    EXPECT_EQ(session.state(), STATE::NONE);

    // Back in NONE, the session neither resends nor reports the time-out again.
    Frame(1000);
    EXPECT_EQ(synTimes.size(), sent.size());
    EXPECT_EQ(connectTimeouts, 1);
}

TEST_F(UdpSessionTest, HandshakeEchoesTheServerSynAndEstablishesKcp)
{
    session.Connect();
    // The ACK carries token 0 here while the SYN below carries Token; the echo then shows Token,
    // so the session takes it from the SYN.
    Receive(UdpSession::CMD_ACK, ConnectAt, 0, Nonce);
    EXPECT_EQ(session.state(), STATE::SERVER_ACK);
    EXPECT_EQ(log.Count(LogLevel::Info, "UDP inputAck. sid=1234"), 1);

    // No resend while waiting for the server's SYN.
    Frame(300);
    // 300 ms is more than the 200 ms resend limit, so only the change of state can have stopped
    // the resend.
    EXPECT_EQ(sent.size(), 1u);

    // Only the first four data bytes are the new id. The two extra bytes must come back too,
    // because the echo repeats the data whole.
    Receive(UdpSession::CMD_SYN, ConnectAt, Token, Concat(Le32(NewId), {0xEE, 0xFF}));
    EXPECT_EQ(log.Count(LogLevel::Info, "UDP inputSyn. sid=1234"), 1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Bytes{0x02, 0x04, 0x03, 0x02, 0x01, 0x0D, 0xF0, 0xAD, 0x0B, 0x04, 0x03, 0x02, 0x01, 0xEE,
                              0xFF}));
    EXPECT_EQ(session.state(), STATE::ESTABLISHED);
    EXPECT_EQ(established, 1);
    EXPECT_EQ(session.sid(), NewId);
    ASSERT_NE(session.kcp(), nullptr);
    EXPECT_EQ(session.kcp()->Conversation(), static_cast<uint32_t>(NewId));
    EXPECT_EQ(session.kcp()->Mtu(), 1200u);
    EXPECT_EQ(session.kcp()->Interval(), 10u);

    // Established: no connect time-out any more.
    Frame(6000);
    // 6000 ms is past the connect limit of 5000 but below the silence limit of 10000, so no other
    // time-out interferes.
    EXPECT_EQ(connectTimeouts, 0);
}

TEST_F(UdpSessionTest, NewIdIsReadAsUnsignedAndKeptAsItsBits)
{
    session.Connect();
    Receive(UdpSession::CMD_ACK, ConnectAt, 0, Nonce);
    // FE FF FF FF is 0xFFFFFFFE: -2 as the signed session id and 4294967294 as the KCP
    // conversation. Both hold the same 32 bits, which is what the server compares.
    Receive(UdpSession::CMD_SYN, ConnectAt, Token, {0xFE, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(session.sid(), -2);
    EXPECT_EQ(session.kcp()->Conversation(), 0xFFFFFFFEu);
}

TEST_F(UdpSessionTest, AckWithOtherDataClosesActively)
{
    // One changed byte, one byte too few, one too many, and none: the echo must match in length as
    // well as in content.
    const Bytes wrongAcks[] = {{0x15, 0x38, 0x22, 0x0D}, {0x15, 0x38, 0x22}, Concat(Nonce, {0x00}), {}};
    for (const Bytes& ack : wrongAcks) {
        // Each case needs its own session, since the first wrong ACK already ends the connection
        // attempt.
        UdpSession fresh([this] { return now; }, [] { return UdpSession::WallClockTime{789, 56, 34, 12}; });
        std::vector<Bytes> out;
        std::vector<bool> closedWith;
        fresh.outputHandler = [&](std::span<const uint8_t> d) { out.emplace_back(d.begin(), d.end()); };
        fresh.closedCallback = [&](bool active) { closedWith.push_back(active); };
        log.Clear();

        fresh.Connect();
        fresh.OnPacket(UdpPacket(UdpSession::CMD_ACK, ConnectAt, 0, ack));

        // An active close waits for the server's FIN_ACK, so the state is not CLOSED yet although
        // the callback has already run.
        EXPECT_EQ(fresh.state(), STATE::CLOSE_WAIT) << ack.size();
        ASSERT_EQ(out.size(), 2u);
        // FIN_SYN with the provisional id and token 0.
        EXPECT_EQ(out[1], (Bytes{0x03, 0xD2, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
        EXPECT_EQ(closedWith, std::vector<bool>{true});
        EXPECT_EQ(log.Count(LogLevel::Error, "UDP inputAck error. sid=1234"), 1);
    }
}

TEST_F(UdpSessionTest, CommandsInTheWrongStateWarnAndStillCountAsTraffic)
{
    session.Connect();
    const struct {
        uint8_t cmd;
        Bytes data;
        const char* warning;
    } cases[] = {
        {UdpSession::CMD_SYN, Le32(NewId), "UDP invalid state. except:SERVER_ACK, got:CLIENT_SYN, sid=1234"},
        {UdpSession::CMD_DAT, Bytes(24), "UDP invalid state. except:ESTABLISHED, got:CLIENT_SYN"},
        {UdpSession::CMD_PING, Le32(5), "UDP invalid state. except:ESTABLISHED, got:CLIENT_SYN"},
        {UdpSession::CMD_PONG, Le32(5), "UDP invalid state. except:ESTABLISHED, got:CLIENT_SYN"},
        {UdpSession::CMD_FIN_ACK, {}, "inputFinAck state error. sid=1234,except=CLOSE_WAIT,got=CLIENT_SYN"},
    };
    for (const auto& c : cases) {
        log.Clear();
        // A new time for every case, so a matching lastTouchTime can only come from the packet
        // just received.
        now += 7;
        Receive(c.cmd, ConnectAt, Token, c.data);
        EXPECT_EQ(log.Count(LogLevel::Warning, c.warning), 1) << int(c.cmd);
        EXPECT_EQ(session.lastTouchTime(), now) << int(c.cmd);
        EXPECT_EQ(session.state(), STATE::CLIENT_SYN);
    }
    // Just the SYN from Connect: a command in the wrong state gets no reply.
    EXPECT_EQ(sent.size(), 1u);

    // The second ACK acts as a network duplicate. The first already moved the state on, so the
    // repeat only warns and changes nothing.
    Receive(UdpSession::CMD_ACK, ConnectAt, Token, Nonce);
    Receive(UdpSession::CMD_ACK, ConnectAt, Token, Nonce);
    EXPECT_EQ(log.Count(LogLevel::Warning, "UDP invalid state. except:CLIENT_SYN, got:SERVER_ACK, sid=1234"), 1);
    EXPECT_EQ(session.state(), STATE::SERVER_ACK);
}

TEST_F(UdpSessionTest, ForeignIdIsIgnoredAndUnknownCommandStillTouches)
{
    Establish();
    now += 50;
    // The provisional id stops being valid once the server's id is in force. The id is checked
    // first, so this packet neither touches the session nor sets a ping delay.
    Receive(UdpSession::CMD_PONG, ConnectAt, Token, Le32(0));
    EXPECT_EQ(log.Count(LogLevel::Info, "UDP invalid sid. except:16909060, got:1234"), 1);
    EXPECT_EQ(session.lastTouchTime(), ConnectAt);
    EXPECT_EQ(session.pingDelay(), 0);

    // The id matches, so the packet counts as traffic before its command turns out to be unknown.
    Receive(9, NewId, Token);
    EXPECT_EQ(log.Count(LogLevel::Error, "UDP invalid packet cmd. sid=16909060,cmd=9"), 1);
    EXPECT_EQ(session.lastTouchTime(), now);
    EXPECT_EQ(session.state(), STATE::ESTABLISHED);
}

TEST_F(UdpSessionTest, PingsGoOutWhenMoreThan2000msPassedAndPongsMeasureTheRoundTrip)
{
    Establish();
    std::vector<int32_t> pingTimes;
    // Ends 4866 ms after the last traffic, well short of the 10000 ms of silence that would close
    // the session and stop the pings.
    for (int32_t t = ConnectAt + 1; t <= 6100; ++t) {
        const size_t before = sent.size();
        Frame(1);
        for (size_t i = before; i < sent.size(); ++i) {
            // Other datagrams are skipped, so the test depends on pings alone. A ping carries the
            // sending time as its data.
            if (Sent(i).cmd == UdpSession::CMD_PING) {
                pingTimes.push_back(now);
                EXPECT_EQ(sent[i], Concat({0x06, 0x04, 0x03, 0x02, 0x01, 0x0D, 0xF0, 0xAD, 0x0B}, Le32(now)));
            }
        }
    }
    // lastPingTime starts at 0, so the first ping goes out at 2001.
    EXPECT_EQ(pingTimes, (std::vector<int32_t>{2001, 4002, 6003}));

    // The delay is the current time minus the time in the pong: 1540 - 1500 = 40. Setting the
    // clock directly runs no Update.
    now = 1540;
    Receive(UdpSession::CMD_PONG, NewId, Token, Le32(1500));
    EXPECT_EQ(session.pingDelay(), 40);
    // A server ping is traffic, not answered.
    const size_t before = sent.size();
    Receive(UdpSession::CMD_PING, NewId, Token, Le32(77));
    EXPECT_EQ(sent.size(), before);
}

TEST_F(UdpSessionTest, ServerSynOrPongWithoutFourDataBytesIsMalformed)
{
    session.Connect();
    Receive(UdpSession::CMD_ACK, ConnectAt, Token, Nonce);
    // Moves the clock so that a touch by the malformed packet would show up in lastTouchTime.
    now += 5;
    // The data length must be checked before anything changes: state, echo and touch time all stay
    // as they were, and a correct SYN can still finish the handshake.
    EXPECT_THROW(Receive(UdpSession::CMD_SYN, ConnectAt, Token, {1, 2, 3}), MalformedDatagramException);
    EXPECT_EQ(session.state(), STATE::SERVER_ACK);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(session.lastTouchTime(), ConnectAt);

    Receive(UdpSession::CMD_SYN, ConnectAt, Token, Le32(NewId));
    ASSERT_EQ(session.state(), STATE::ESTABLISHED);
    // The clock is at ConnectAt + 5 and the pong carries ConnectAt - 10, which gives 15.
    Receive(UdpSession::CMD_PONG, NewId, Token, Le32(ConnectAt - 10));
    ASSERT_EQ(session.pingDelay(), 15);
    now += 5;
    EXPECT_THROW(Receive(UdpSession::CMD_PONG, NewId, Token, {9, 9}), MalformedDatagramException);
    EXPECT_EQ(session.pingDelay(), 15);
    // The time of the last good pong; the clock itself is already at ConnectAt + 10.
    EXPECT_EQ(session.lastTouchTime(), ConnectAt + 5);
}

TEST_F(UdpSessionTest, SilenceOfMoreThan10sClosesPassively)
{
    Establish();
    // Exactly 10000 ms is still allowed; the close needs one more.
    Frame(10000);
    EXPECT_EQ(session.state(), STATE::ESTABLISHED);
    Frame(1);
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "UDP close by timeout. now=11235, lastTouchTime=1234, dt=10001, pingTimeout=10000"),
              1);
    EXPECT_EQ(session.state(), STATE::CLOSED);
    EXPECT_EQ(closes, std::vector<bool>{false});
    // The pings sent meanwhile are allowed, but a passive close must not start a close handshake.
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_NE(Sent(i).cmd, UdpSession::CMD_FIN_SYN);
    }

    // Closed: everything is ignored, silently.
    log.Clear();
    const size_t before = sent.size();
    Receive(UdpSession::CMD_FIN_SYN, NewId, Token);
    // On an open session the foreign id 42 would log an invalid sid entry; a closed one has to
    // return before that check.
    Receive(UdpSession::CMD_PING, 42, Token, Le32(0));
    Frame(1000);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(sent.size(), before);
}

TEST_F(UdpSessionTest, ServerFinSynIsAnsweredBeforeThePassiveCloseCallback)
{
    Establish();
    Receive(UdpSession::CMD_FIN_SYN, NewId, Token);
    EXPECT_EQ(log.Count(LogLevel::Info, "UDP inputFinSyn. sid=16909060"), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0x04, 0x04, 0x03, 0x02, 0x01, 0x0D, 0xF0, 0xAD, 0x0B}));
    // The single FIN_ACK was already out when the callback ran, so an owner that discards the
    // session there does not lose the answer.
    EXPECT_EQ(sentBeforeClose, 1u);
    EXPECT_EQ(closes, std::vector<bool>{false});
    EXPECT_EQ(session.state(), STATE::CLOSED);
}

TEST_F(UdpSessionTest, FinSynBeforeTheServerSynIsAnsweredWithZeroIdAndToken)
{
    session.Connect();
    // The packet is accepted under the provisional id, but the answer carries zeros, because the
    // server's id and token are set only by its SYN.
    Receive(UdpSession::CMD_FIN_SYN, ConnectAt, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Bytes{0x04, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(session.state(), STATE::CLOSED);
    EXPECT_EQ(closes, std::vector<bool>{false});
}

TEST_F(UdpSessionTest, ActiveCloseFlushesKcpAndRepeatsFinSynUntilFinAck)
{
    Establish();
    // Write only queues the data in KCP; nothing leaves until a flush.
    session.Write(Bytes{'b', 'y', 'e'});
    EXPECT_TRUE(sent.empty());

    // The queued data is flushed ahead of the FIN_SYN, so the last message leaves before the
    // server is asked to close.
    session.Close(true);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Sent(0).cmd, UdpSession::CMD_DAT);
    EXPECT_EQ(sent[1], (Bytes{0x03, 0x04, 0x03, 0x02, 0x01, 0x0D, 0xF0, 0xAD, 0x0B}));
    EXPECT_EQ(session.state(), STATE::CLOSE_WAIT);
    EXPECT_EQ(closes, std::vector<bool>{true});

    // The FIN_SYN is repeated after more than 100 ms: not at 100, but at 101.
    Frame(100);
    EXPECT_EQ(sent.size(), 2u);
    Frame(1);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], sent[1]);

    // Closing again: active does nothing, the callback runs only once.
    session.Close(true);
    EXPECT_EQ(sent.size(), 3u);

    Receive(UdpSession::CMD_FIN_ACK, NewId, Token);
    EXPECT_EQ(log.Count(LogLevel::Info, "UDP inputFinAck. sid=16909060"), 1);
    EXPECT_EQ(session.state(), STATE::CLOSED);
    // CLOSED stops the repeats, even long after the next one would have been due.
    Frame(500);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(closes, std::vector<bool>{true});
}

TEST_F(UdpSessionTest, PassiveCloseInCloseWaitEndsWithoutCallback)
{
    Establish();
    session.Close(true);
    // Ends the wait for the FIN_ACK at once. The owner was told by the first Close, so the
    // callback does not run a second time.
    session.Close(false);
    EXPECT_EQ(session.state(), STATE::CLOSED);
    EXPECT_EQ(closes, std::vector<bool>{true});
}

TEST_F(UdpSessionTest, WritesDoNothingOutsideEstablished)
{
    const Bytes message = {1, 2, 3};
    // Before Connect there is no KCP conversation yet, so these calls must return without using
    // one.
    session.Write(message);
    session.WriteAndFlush(message);
    session.Flush();
    EXPECT_TRUE(sent.empty());

    Establish();
    session.Close(false);
    sent.clear();
    session.WriteAndFlush(message);
    EXPECT_TRUE(sent.empty());
}

TEST_F(UdpSessionTest, WriteAndFlushSendsAtOnceAndKcpRefusalsAreLogged)
{
    Establish();
    // The flush sends without waiting for Update, so the datagram is there while the clock stands
    // still.
    session.WriteAndFlush(Bytes{'h', 'i'});
    ASSERT_EQ(sent.size(), 1u);
    const UdpPacket dat = Sent(0);
    EXPECT_EQ(dat.cmd, UdpSession::CMD_DAT);
    EXPECT_EQ(dat.sid, NewId);
    EXPECT_EQ(dat.secret, Token);
    // One KCP PUSH of "hi": conv, cmd 81, frg 0, then 2 data bytes at the end.
    ASSERT_EQ(dat.datas.size(), 26u);
    EXPECT_EQ(Bytes(dat.datas.begin(), dat.datas.begin() + 6), (Bytes{0x04, 0x03, 0x02, 0x01, 81, 0}));
    EXPECT_EQ(Bytes(dat.datas.end() - 2, dat.datas.end()), (Bytes{'h', 'i'}));

    // KCP refuses an empty message with -1. The session logs the code and does not throw.
    session.Write(Bytes{});
    EXPECT_EQ(log.Count(LogLevel::Error, "UDP ikcp_send ret=-1"), 1);
}

TEST_F(UdpSessionTest, DataFromTheServerIsDrainedWholeAndGrowsTheMessageBuffer)
{
    Establish();
    StartServerKcp();
    // With an MTU of 1200 and 24 header bytes a segment holds 1176 bytes, so this takes 86
    // segments, which fit the window of 128.
    const Bytes big(100000, 0x5A);
    ServerSend(Bytes{'o', 'n', 'e'});
    ServerSend(big);
    ServerSend(Bytes{'t', 'w', 'o'});
    DeliverToClient();
    // Three entries, not 88: the fragments are joined before the callback runs, and the small
    // messages keep their places around the large one.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], (Bytes{'o', 'n', 'e'}));
    EXPECT_EQ(received[1], big);
    EXPECT_EQ(received[2], (Bytes{'t', 'w', 'o'}));
}

TEST_F(UdpSessionTest, ReadableCallbackErrorsAreLoggedAndDrainingGoesOn)
{
    Establish();
    StartServerKcp();
    // Throws on the first message only. The second must still arrive, so the exception has to be
    // caught around each callback and not around the whole drain.
    session.readableCallback = [this](std::span<const uint8_t> message) {
        received.emplace_back(message.begin(), message.end());
        if (received.size() == 1) {
            throw std::runtime_error("listener failed");
        }
    };
    ServerSend(Bytes{1});
    ServerSend(Bytes{2});
    DeliverToClient();
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(log.Count(LogLevel::Error, "listener failed "), 1);
}

TEST_F(UdpSessionTest, ReadableCallbackThatClosesStopsDraining)
{
    Establish();
    StartServerKcp();
    session.readableCallback = [this](std::span<const uint8_t> message) {
        received.emplace_back(message.begin(), message.end());
        // Closes from inside the drain loop. The session has to look at its state again after each
        // callback, or the second message would reach an owner that has already closed.
        session.Close(true);
    };
    ServerSend(Bytes{1});
    ServerSend(Bytes{2});
    DeliverToClient();
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(session.state(), STATE::CLOSE_WAIT);
    EXPECT_EQ(closes, std::vector<bool>{true});
}

TEST_F(UdpSessionTest, ClosedCallbackErrorsAreLogged)
{
    Establish();
    // The exception must not escape from Close or undo it: the state still becomes CLOSE_WAIT.
    session.closedCallback = [](bool) { throw std::runtime_error("owner failed"); };
    session.Close(true);
    EXPECT_EQ(session.state(), STATE::CLOSE_WAIT);
    EXPECT_EQ(log.Count(LogLevel::Error, "owner failed "), 1);
}

// A KCP segment header: conv, cmd, frg, wnd, ts, sn, una, len.
Bytes Segment(uint32_t conv, uint8_t cmd, uint8_t frg, uint32_t len, size_t dataBytes)
{
    Bytes bytes = Le32(static_cast<int32_t>(conv));
    // The window of 128 is written as two little-endian bytes.
    bytes.insert(bytes.end(), {cmd, frg, 128, 0});
    // Time, serial number and acknowledgement are all zero. With the other fields the header comes
    // to 24 bytes.
    for (int i = 0; i < 3; ++i) {
        const Bytes zero = Le32(0);
        bytes.insert(bytes.end(), zero.begin(), zero.end());
    }
    const Bytes length = Le32(static_cast<int32_t>(len));
    bytes.insert(bytes.end(), length.begin(), length.end());
    bytes.resize(bytes.size() + dataBytes, 0x11);
    return bytes;
}

TEST_F(UdpSessionTest, MalformedKcpPacketsAreRefusedAndLoggedWithTheirCode)
{
    Establish();
    const uint32_t conv = static_cast<uint32_t>(NewId);
    // A segment is refused for a first reason found: fewer than 24 bytes, data missing, unknown
    // command, foreign conversation, or too many fragments. In the third case the first segment is
    // complete and only the second is cut short.
    const struct {
        const char* what;
        Bytes data;
        int32_t code;
    } cases[] = {
        {"short", Bytes(10, 0), -1},
        {"len beyond the datagram", Segment(conv, 81, 0, 100, 10), -2},
        {"truncated second segment", Concat(Segment(conv, 81, 0, 2, 2), Segment(conv, 81, 0, 50, 3)), -2},
        {"unknown command", Segment(conv, 90, 0, 0, 0), -3},
        {"wrong conversation", Segment(conv + 1, 81, 0, 4, 4), -4},
        {"absurd fragment count", Segment(conv, 81, 200, 4, 4), -5},
    };
    for (const auto& c : cases) {
        log.Clear();
        now += 3;
        Receive(UdpSession::CMD_DAT, NewId, Token, c.data);
        EXPECT_EQ(log.Count(LogLevel::Error, "UDP ikcp_input ret=" + std::to_string(c.code)), 1) << c.what;
        // The datagram header was valid, so the packet counts as traffic even though KCP refuses
        // its content.
        EXPECT_EQ(session.lastTouchTime(), now) << c.what;
        EXPECT_EQ(session.state(), STATE::ESTABLISHED) << c.what;
    }
    // Also covers the complete segment in front of the truncated one: its two bytes must not be
    // delivered.
    EXPECT_TRUE(received.empty());
}

TEST_F(UdpSessionTest, TokenCheckIsOffByDefaultAndRefusesOtherTokensWhenOn)
{
    Establish();
    now += 10;
    // A wrong token still touches the session here, since by default only the id has to match.
    Receive(UdpSession::CMD_PING, NewId, Token + 1, Le32(0));
    EXPECT_EQ(session.lastTouchTime(), now);

    session.verifySecret = true;
    now += 10;
    Receive(UdpSession::CMD_PING, NewId, Token + 1, Le32(0));
    EXPECT_EQ(log.Count(LogLevel::Info, "UDP invalid secret. sid=16909060"), 1);
    // Still the time of the first ping: with the check on, the packet is dropped before it counts
    // as traffic.
    EXPECT_EQ(session.lastTouchTime(), now - 10);
    Receive(UdpSession::CMD_PING, NewId, Token, Le32(0));
    EXPECT_EQ(session.lastTouchTime(), now);
}

}  // namespace
}  // namespace Orvane::Network
