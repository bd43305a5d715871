// The module list: built-in modules, the module of a type or an address, and
// the launcher's search order.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/code/module.h"
#include "platform/code/module_loader.h"
#include "tests/platform/code/module_files.h"
#include "tests/platform/code/support/test_message.h"

namespace CodeTests {
namespace {

using Engine::Code::Module;

const Module& Host()
{
    const Module* host = Engine::Code::FindModule("CodeTests.Host");
    if (host == nullptr) throw std::runtime_error("the test program's built-in module is not listed");
    return *host;
}

TEST(ModuleTest, TheProgramIsABuiltInModuleWithItsOwnTypes)
{
    const Module& host = Host();
    EXPECT_TRUE(host.IsBuiltIn());
    EXPECT_TRUE(host.Image().empty());
    const Engine::Type* ping = host.FindType("Protocols.HostPing");
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->ModuleName(), "");  // credited names are for loaded modules
    EXPECT_EQ(Engine::Code::ModuleOf(*ping), &host);
    EXPECT_EQ(ping->CreateShared<TestMessage>()->Text(), "pong from the host");
    // Types of libraries that declare no module belong to none.
    EXPECT_EQ(host.FindType("CodeTests.TestMessage"), nullptr);
    EXPECT_EQ(host.FindType("Engine.Component"), nullptr);
    EXPECT_EQ(Engine::Code::ModuleOf(Engine::TypeOf<TestMessage>()), nullptr);
    EXPECT_EQ(Engine::Code::ModuleOf(Engine::TypeOf<Engine::Object>()), nullptr);
    const std::vector<const Module*> loaded = Engine::Code::LoadedModules();
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), &host), loaded.end());
}

TEST(ModuleTest, AnAddressBelongsToTheModuleThatHoldsIt)
{
    const Module& patch = Engine::Code::LoadModule(ReadFileBytes(GAME_PATCH_MODULE_PATH));
    EXPECT_EQ(Engine::Code::ModuleOf(reinterpret_cast<const void*>(&HostFunction)), &Host());
    EXPECT_EQ(Engine::Code::ModuleOf(patch.Image().data()), nullptr);  // the bytes, not the mapped module
    EXPECT_EQ(Engine::Code::ModuleOf(reinterpret_cast<const void*>(&std::strlen)), nullptr);
    EXPECT_EQ(Engine::Code::ModuleOf(static_cast<const void*>(nullptr)), nullptr);
    // A message made by the module's factory has its class's code in the module.
    std::shared_ptr<TestMessage> message = patch.FindType("Protocols.Ping")->CreateShared<TestMessage>();
    const void* vtable = *reinterpret_cast<const void* const*>(message.get());
    EXPECT_EQ(Engine::Code::ModuleOf(vtable), &patch);
}

TEST(ModuleTest, PatchModulesAreSearchedFirstThenByOrdinalName)
{
    struct Case {
        const char* name;
        const char* other;
        bool before;
    };
    const Case cases[] = {
        {"Game.Patch", "Alpha", true},
        {"Alpha", "Game.Patch", false},
        {"A.Patch", "B.Patch", true},
        {"B.Patch", "A.Patch", false},
        {"Game.patch", "Game.Main", false},  // case-sensitive: "patch" is not "Patch"
        {"Zeta", "alpha", true},             // ordinal: 'Z' (0x5A) before 'a' (0x61)
        {"Patch", "PatchA", true},
        {"Same", "Same", false},
        {"\xC3\xA9t\xC3\xA9", "z", false},  // bytes compare unsigned: 0xC3 after 'z'
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Engine::Code::SearchesBefore(c.name, c.other), c.before) << c.name << " / " << c.other;
    }
}

TEST(ModuleTest, TheSearchOrderCoversEveryLoadedModule)
{
    Engine::Code::LoadModule(ReadFileBytes(GAME_LOGIC_MODULE_PATH));
    Engine::Code::LoadModule(ReadFileBytes(GAME_PATCH_MODULE_PATH));
    std::vector<std::string> names;
    for (const Module* module : Engine::Code::ModulesInSearchOrder()) names.push_back(module->FullName());
    EXPECT_EQ(names.size(), Engine::Code::LoadedModules().size());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Game.Patch");
    std::erase_if(names, [](const std::string& name) { return name != "CodeTests.Host" && name != "Game.Logic"; });
    EXPECT_EQ(names, (std::vector<std::string>{"CodeTests.Host", "Game.Logic"}));
}

}  // namespace
}  // namespace CodeTests
