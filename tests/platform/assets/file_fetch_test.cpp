/*
 * Tests a download that is verified while it streams and is stored only when it passes. Each test
 * sets up replies on a loopback HTTP server, describes the expected file in a FetchTarget and
 * starts a FileFetch, which takes its URLs from a small IRemoteServices. Nothing moves by itself:
 * the transfer advances as the test steps the player's frames. Afterwards the state, the error
 * text, the end callback and the files on disk are compared. Replies have to be registered before
 * the fetch is started.
 */
#include "platform/assets/file_fetch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/testing/loopback_http_server.h"
#include "platform/web/testing/web_test_player.h"

namespace Engine::Assets {
namespace {

namespace fs = std::filesystem;
using Engine::Testing::HttpReply;
using Engine::Testing::LoopbackHttpServer;

// Gives the main and the fallback address different paths on one server, so a case can answer the
// two attempts differently.
class OneServer final : public IRemoteServices {
public:
    explicit OneServer(const LoopbackHttpServer& server) : server_(server) {}
    std::string GetRemoteMainURL(const std::string& file) override { return server_.Url("/main/" + file); }
    std::string GetRemoteFallbackURL(const std::string& file) override { return server_.Url("/fallback/" + file); }

private:
    // Held by reference, so the server must outlive each fetch that uses this object. The fixture
    // owns it for the whole test.
    const LoopbackHttpServer& server_;
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A body of 200 KB, so that it arrives in several pieces.
const std::string kBody = [] {
    std::string body(200 * 1024, '\0');
    // Only the low byte is kept: 7, 138, then 269 - 256 = 13. Since 131 is odd, all 256 values
    // occur before the pattern repeats, so zero bytes and line ends are covered too.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 + 7);
    return body;
}();

// Changes a single bit, so nothing but the digest can notice. The body must not be empty, or
// size() - 1 would wrap around.
std::string Corrupted(std::string body)
{
    body[body.size() - 1] ^= 0x01;  // the last byte: the size still matches
    return body;
}

class FileFetchTest : public ::testing::Test {
protected:
    FileFetchTest()
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Leftovers under the same id are removed first.
        folder = fs::temp_directory_path() / ("file_fetch_test_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~FileFetchTest() override { fs::remove_all(folder); }

    FetchTarget FileTarget() const
    {
        FetchTarget target;
        target.fileName = "a.bundle";
        target.expectedSize = static_cast<int64_t>(kBody.size());
        target.expectedSha256 = Sha256::HexOf(kBody);
        // Equal to the expected size, so a single byte more already breaks the limit.
        target.maxBytes = target.expectedSize;
        // In the same folder as the final path, so the rename stays within one file system.
        target.temporaryPath = folder / "a.bundle.1.part";
        target.finalPath = folder / "a.bundle";
        return target;
    }

    Engine::Testing::WebTestPlayer player;
    LoopbackHttpServer server;
    fs::path folder;
};

struct AttemptCase {
    const char* name;
    HttpReply main;
    HttpReply fallback;
    FileFetch::State state;
    std::string error;  // a part of the error of a failed fetch
};

// The body is hashed and counted as it arrives; the file is renamed into
// place only when size and SHA-256 match, in the pump that ends the
// transfer. Whatever fails leaves neither file behind, and the end is
// announced once per fetch, not once per attempt.
TEST_F(FileFetchTest, EachAttemptIsCheckedAsItArrivesAndOnlyAPassingOneIsStored)
{
    // In the first case the fallback answers 500, so success proves that the main reply was
    // enough. The longer and shorter bodies differ from kBody by one byte, the smallest error a
    // size check can miss.
    const AttemptCase cases[] = {
        {"whole body", HttpReply::Status(200, kBody), HttpReply::Status(500), FileFetch::State::Succeeded, ""},
        {"corrupt, then whole from the fallback", HttpReply::Status(200, Corrupted(kBody)), HttpReply::Status(200, kBody),
         FileFetch::State::Succeeded, ""},
        {"corrupt twice", HttpReply::Status(200, Corrupted(kBody)), HttpReply::Status(200, Corrupted(kBody)),
         FileFetch::State::Failed, "SHA-256 of the download differs from the manifest"},
        {"longer than listed", HttpReply::Status(200, kBody + "x"), HttpReply::Status(200, kBody + "x"),
         FileFetch::State::Failed, "more than the"},
        {"shorter than listed", HttpReply::Status(200, kBody.substr(1)), HttpReply::Status(200, kBody.substr(1)),
         FileFetch::State::Failed, "the manifest lists"},
    };
    for (const AttemptCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.Serve("/main/a.bundle", c.main);
        server.Serve("/fallback/a.bundle", c.fallback);
        std::vector<FileFetch::State> ends;
        std::vector<bool> storedAtEnd;
        const FetchTarget target = FileTarget();
        FileFetch fetch(std::make_shared<OneServer>(server), target, 2, 10, [&](FileFetch::State state) {
            ends.push_back(state);
            // Looked up inside the callback, because a caller may open the file as soon as it
            // hears of the success. A rename that came later would go unnoticed if only checked
            // afterwards.
            storedAtEnd.push_back(fs::exists(*target.finalPath));
        });
        ASSERT_TRUE(player.StepUntil([&] { return fetch.GetState() != FileFetch::State::Running; }));
        EXPECT_EQ(fetch.GetState(), c.state);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0], c.state);
        EXPECT_FALSE(fs::exists(*target.temporaryPath));
        if (c.state == FileFetch::State::Succeeded) {
            EXPECT_TRUE(storedAtEnd[0]);
            EXPECT_EQ(ReadAll(*target.finalPath), kBody);
            // One body, even when a corrupt one came first: the count starts again with each
            // attempt.
            EXPECT_EQ(fetch.ReceivedBytes(), static_cast<int64_t>(kBody.size()));
        } else {
            EXPECT_NE(fetch.Error().find(c.error), std::string::npos) << fetch.Error();
            EXPECT_FALSE(fs::exists(*target.finalPath));
        }
        // Gives a late second announcement the chance to show up.
        player.StepFrames(2);
        EXPECT_EQ(ends.size(), 1u);
        // The next case must not find this file. After a failure there is none, and remove then
        // just returns false.
        fs::remove(*target.finalPath);
    }
}

TEST_F(FileFetchTest, ACacheFileThatCannotBeCreatedFailsAtOnceWithoutAnEndCall)
{
    server.Serve("/main/a.bundle", HttpReply::Status(200, kBody));
    FetchTarget target = FileTarget();
    // The folder "missing" is never created, so opening the temporary file fails.
    target.temporaryPath = folder / "missing" / "a.bundle.1.part";
    int ends = 0;
    FileFetch fetch(std::make_shared<OneServer>(server), target, 3, 10, [&](FileFetch::State) { ++ends; });
    EXPECT_EQ(fetch.GetState(), FileFetch::State::Failed);
    EXPECT_NE(fetch.Error().find("cannot write"), std::string::npos) << fetch.Error();
    player.StepFrames(3);
    // The constructor itself ends in Failed and the callback stays silent, so a caller has to
    // check the state right after creating a fetch. No request is sent either.
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(server.RequestCount("/main/a.bundle"), 0);
}

}  // namespace
}  // namespace Engine::Assets
