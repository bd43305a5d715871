// Loading game code modules from their bytes: what a loaded module offers,
// loading the same bytes again, and every refusal. Modules stay loaded for
// the whole process, so each test holds whatever order the tests run in.

#include <elf.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/code/module_abi.h"
#include "platform/code/module_loader.h"
#include "platform/core/log.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "tests/platform/code/module_files.h"
#include "tests/platform/code/support/test_message.h"

namespace CodeTests {
namespace {

using Engine::Code::LoadModule;
using Engine::Code::Module;
using Engine::Code::ModuleLoadError;

// Repeated calls with one path give the same module, because the loader recognises bytes it has
// already loaded. Tests can therefore call this without knowing which of them came first.
const Module& LoadFile(const std::string& path) { return LoadModule(ReadFileBytes(path)); }

// The refusal's text, or "" when the bytes were loaded.
std::string LoadError(std::span<const uint8_t> image)
{
    // Only the loader's own error type is turned into text; any other exception leaves this
    // function and fails the test.
    try {
        LoadModule(image);
    } catch (const ModuleLoadError& error) {
        return error.what();
    }
    return "";
}

// Goes through the whole process's type list, because a lookup by name returns a single type and
// would hide a second registration.
int RegisteredTypesNamed(std::string_view fullName)
{
    const std::vector<const Engine::Type*> all = Engine::Type::All();
    return static_cast<int>(
        std::count_if(all.begin(), all.end(), [&](const Engine::Type* type) { return type->FullName() == fullName; }));
}

// Keeps the order of the types, since the tests compare it as well as the names.
std::vector<std::string> FullNames(const std::vector<const Engine::Type*>& types)
{
    std::vector<std::string> names;
    for (const Engine::Type* type : types) names.push_back(type->FullName());
    return names;
}

TEST(ModuleLoaderTest, ALoadedModuleListsItsTypesCreditedToIt)
{
    const std::vector<uint8_t> image = ReadFileBytes(GAME_PATCH_MODULE_PATH);
    const Module& module = LoadModule(image);
    EXPECT_EQ(module.FullName(), "Game.Patch");
    EXPECT_FALSE(module.IsBuiltIn());
    // The module keeps the exact bytes it was loaded from; they are what later loads under its
    // name are compared with.
    EXPECT_TRUE(std::ranges::equal(module.Image(), image));
    // Empty because this load passed no symbols.
    EXPECT_TRUE(module.Symbols().empty());
    // Compares addresses: the lookup must return this very module, not an equal one.
    EXPECT_EQ(Engine::Code::FindModule("Game.Patch"), &module);
    const std::vector<const Module*> loaded = Engine::Code::LoadedModules();
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), &module), loaded.end());

    EXPECT_EQ(FullNames(module.Types()), (std::vector<std::string>{"PatchScripts.GameApp", "Protocols.Ping"}));
    const Engine::Type* gameApp = module.FindType("PatchScripts.GameApp");
    ASSERT_NE(gameApp, nullptr);
    EXPECT_TRUE(gameApp->IsComponent());
    EXPECT_TRUE(gameApp->IsA(Engine::TypeOf<Engine::Component>()));
    EXPECT_EQ(gameApp->ModuleName(), "Game.Patch");
    // The way back from a type to its module must agree with the way there through FindType.
    EXPECT_EQ(Engine::Code::ModuleOf(*gameApp), &module);
    EXPECT_EQ(module.FindType("PatchScripts.Missing"), nullptr);
    EXPECT_EQ(module.FindType("Protocols.HostPing"), nullptr);  // the host's, not this module's
}

TEST(ModuleLoaderTest, TheEntryComponentRunsItsCreationWhenAdded)
{
    Engine::TestPlayer player;
    const Engine::Type* gameApp = LoadFile(GAME_PATCH_MODULE_PATH).FindType("PatchScripts.GameApp");
    ASSERT_NE(gameApp, nullptr);
    // Capturing starts after the module is loaded, so messages from loading are not among those
    // compared below.
    Engine::LogCapture logs;
    Engine::Ref<Engine::SceneNode> node = Engine::SceneNode::Create("NativeMain");
    Engine::Ref<Engine::Component> component = node->AddComponent(*gameApp);
    ASSERT_TRUE(component);
    // The component reports the module's own type object, the same one FindType returned.
    EXPECT_EQ(&component->GetType(), gameApp);
    // Compares the full list of Info messages, so a creation hook that ran twice would fail here.
    EXPECT_EQ(logs.Messages(Engine::LogLevel::Info), std::vector<std::string>{"PatchScripts.GameApp created"});
}

TEST(ModuleLoaderTest, AModulesMessageClassIsCreatedAsTheSharedBase)
{
    const Engine::Type* ping = LoadFile(GAME_PATCH_MODULE_PATH).FindType("Protocols.Ping");
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->GetKind(), Engine::Type::Kind::Plain);
    // Holds only if the module and the test program share one type object for TestMessage; a
    // separate copy in the module would not match.
    EXPECT_TRUE(ping->IsA(Engine::TypeOf<TestMessage>()));
    std::shared_ptr<TestMessage> message = ping->CreateShared<TestMessage>();
    ASSERT_NE(message, nullptr);
    // The test knows only the base class, so this text shows that the virtual call reaches the
    // module's override.
    EXPECT_EQ(message->Text(), "pong from Game.Patch");
}

TEST(ModuleLoaderTest, TheSameBytesGiveTheModuleAlreadyLoaded)
{
    const std::vector<uint8_t> image = ReadFileBytes(GAME_PATCH_MODULE_PATH);
    const Module& first = LoadModule(image);
    // Placed between the two loads, so it sees only what the second one logs.
    Engine::LogCapture logs;
    const Module& second = LoadModule(image);
    EXPECT_EQ(&second, &first);
    // Its initialisers did not run again: nothing was registered twice.
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error), 0);
    // Running the initialisers again would register the type a second time and make this 2.
    EXPECT_EQ(RegisteredTypesNamed("PatchScripts.GameApp"), 1);
}

TEST(ModuleLoaderTest, OtherBytesUnderALoadedNameAreRefusedBeforeTheyRun)
{
    const std::vector<uint8_t> revision1 = ReadFileBytes(GAME_PATCH_MODULE_PATH);
    const Module& loaded = LoadModule(revision1);
    // The second revision declares the same name, Game.Patch, but its bytes differ, so it is
    // neither reused nor loaded beside the first.
    EXPECT_EQ(LoadError(ReadFileBytes(GAME_PATCH_REVISION2_MODULE_PATH)),
              "cannot load code module Game.Patch: it is already loaded from different bytes");
    // This type would have been registered by the second revision's initialisers; its absence
    // shows that they did not run.
    EXPECT_EQ(Engine::Type::Find("PatchScripts.Revision2Only"), nullptr);
    // The module loaded first still holds its own bytes after the refusal.
    EXPECT_TRUE(std::ranges::equal(loaded.Image(), revision1));
}

TEST(ModuleLoaderTest, SymbolsAreKeptAndTypesComeInDeclarationOrder)
{
    const std::vector<uint8_t> symbols = ReadFileBytes(GAME_LOGIC_SYMBOLS_PATH);
    // Without this check, an empty symbol file would match a module that kept no symbols, and the
    // comparison below would prove nothing.
    ASSERT_FALSE(symbols.empty());
    const Module& module = LoadModule(ReadFileBytes(GAME_LOGIC_MODULE_PATH), symbols);
    EXPECT_EQ(module.FullName(), "Game.Logic");
    EXPECT_TRUE(std::ranges::equal(module.Symbols(), symbols));
    EXPECT_EQ(FullNames(module.Types()),
              (std::vector<std::string>{"GameLogic.First", "GameLogic.Second", "GameLogic.Third", "Protocols.Ping"}));
    const Engine::Type* third = module.FindType("GameLogic.Third");
    ASSERT_NE(third, nullptr);
    // The base is the type object of the same module, so inheritance between a module's own types
    // is resolved inside it.
    EXPECT_EQ(third->Base(), module.FindType("GameLogic.First"));
}

TEST(ModuleLoaderTest, EachModuleFindsItsOwnTypeOfASharedFullName)
{
    const Module& patch = LoadFile(GAME_PATCH_MODULE_PATH);
    const Module& logic = LoadFile(GAME_LOGIC_MODULE_PATH);
    const Engine::Type* patchPing = patch.FindType("Protocols.Ping");
    const Engine::Type* logicPing = logic.FindType("Protocols.Ping");
    ASSERT_NE(patchPing, nullptr);
    ASSERT_NE(logicPing, nullptr);
    // Both modules register the same full name, yet each has its own type object, and the texts
    // below show that each creates its own class.
    EXPECT_NE(patchPing, logicPing);
    EXPECT_EQ(patchPing->CreateShared<TestMessage>()->Text(), "pong from Game.Patch");
    EXPECT_EQ(logicPing->CreateShared<TestMessage>()->Text(), "pong from Game.Logic");
    EXPECT_EQ(Engine::Code::ModuleOf(*logicPing), &logic);
    // The process-wide lookup keeps the first registration of the name.
    const Engine::Type* first = Engine::Type::Find("Protocols.Ping");
    // Which module registered first depends on the tests that ran before, so either is accepted.
    EXPECT_TRUE(first == patchPing || first == logicPing);
}

// A copy of a real module with some bytes changed.
std::vector<uint8_t> Patched(const std::function<void(std::vector<uint8_t>&)>& change)
{
    // The file is read anew for each call, so changes from one case do not carry over to the next.
    std::vector<uint8_t> image = ReadFileBytes(GAME_LOGIC_MODULE_PATH);
    change(image);
    return image;
}

// Copies the header out instead of casting the pointer, since a byte buffer holds no Elf64_Ehdr
// object. The image must be at least as long as the header, because the length is not checked.
Elf64_Ehdr HeaderOf(const std::vector<uint8_t>& image)
{
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof(header));
    return header;
}

// The counterpart of HeaderOf: a case reads the header, changes a field and writes the whole
// header back over the start of the image.
void SetHeader(std::vector<uint8_t>& image, const Elf64_Ehdr& header)
{
    std::memcpy(image.data(), &header, sizeof(header));
}

// Offset of the module declaration inside the image.
size_t DeclarationOffset(const std::vector<uint8_t>& image)
{
    const char* magic = Engine::Code::Detail::kDeclarationMagic;
    // Looks for the eight magic bytes and takes the first match, because the position of the
    // declaration in the file is up to the linker.
    auto found = std::search(image.begin(), image.end(), magic, magic + 8);
    // Stops the test instead of letting a case patch some unrelated place.
    if (found == image.end()) throw std::runtime_error("no declaration in the test module");
    return static_cast<size_t>(found - image.begin());
}

TEST(ModuleLoaderTest, ImagesThatAreNotModulesForThisMachineAreRefused)
{
    // EM_RISCV is 243, the number expected in the error text. The case needs the tests to run on
    // some other machine.
    const uint16_t otherMachine = EM_RISCV;
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        const char* error;
    };
    const Case cases[] = {
        {"empty", {}, "not an ELF image"},
        {"text", {'<', '!', 'D', 'O', 'C', 'T', 'Y', 'P', 'E', ' ', 'h', 't', 'm', 'l', '>'}, "not an ELF image"},
        {"32-bit", Patched([](auto& image) { image[EI_CLASS] = ELFCLASS32; }), "not a 64-bit little-endian ELF image"},
        {"big-endian", Patched([](auto& image) { image[EI_DATA] = ELFDATA2MSB; }),
         "not a 64-bit little-endian ELF image"},
        {"executable", Patched([](auto& image) {
             Elf64_Ehdr header = HeaderOf(image);
             // ET_EXEC is 2, which is the type number the error text names.
             header.e_type = ET_EXEC;
             SetHeader(image, header);
         }),
         "not a shared object (ELF type 2)"},
        {"other machine", Patched([&](auto& image) {
             Elf64_Ehdr header = HeaderOf(image);
             header.e_machine = otherMachine;
             SetHeader(image, header);
         }),
         "built for ELF machine 243; this process runs machine"},
        {"truncated", Patched([](auto& image) { image.resize(sizeof(Elf64_Ehdr)); }),
         "section headers lie outside the image"},
        {"no section names", Patched([](auto& image) {
             Elf64_Ehdr header = HeaderOf(image);
             // Section indexes run from 0 to e_shnum - 1, so this one is just past the last
             // section and names none.
             header.e_shstrndx = header.e_shnum;
             SetHeader(image, header);
         }),
         "no section name table"},
        {"no declaration", ReadFileBytes(CODE_TEST_MESSAGE_PATH), "declares no code module"},
        {"bad declaration magic", Patched([](auto& image) { image[DeclarationOffset(image) + 7] = '2'; }),
         "malformed code module declaration"},
        {"name longer than its record", Patched([](auto& image) {
             const uint32_t size = 1000;
             // The four bytes at offset 12 of the declaration hold the name's length; 1000 is more
             // than the record has room for.
             std::memcpy(&image[DeclarationOffset(image) + 12], &size, sizeof(size));
         }),
         "malformed code module declaration: bad name"},
    };
    for (const Case& c : cases) {
        const std::string error = LoadError(c.image);
        // Searches for a part of the message, since the full text can hold details that vary, such
        // as the number of the running machine.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        // Finding the prefix at position 0 means that the message starts with it, whatever the
        // reason for the refusal. It also rules out the empty text of a successful load.
        EXPECT_EQ(error.rfind("cannot load code module", 0), 0u) << c.name << ": " << error;
    }
}

TEST(ModuleLoaderTest, ModulesThatDeclareThemselvesWronglyAreRefused)
{
    struct Case {
        const char* path;
        const char* moduleName;
        const char* error;
    };
    const Case cases[] = {
        {FUTURE_ABI_MODULE_PATH, "Tests.FutureAbi", "it is built for ABI version"},
        {NO_ENTRY_MODULE_PATH, "Tests.NoEntry", "it exports no EngineCodeModuleEntry"},
        {MISMATCHED_ENTRY_MODULE_PATH, "Tests.Mismatched", "its entry names another module, Tests.SomethingElse"},
        {HOST_NAME_MODULE_PATH, "CodeTests.Host", "a built-in module has that name"},
    };
    for (const Case& c : cases) {
        const std::string error = LoadError(ReadFileBytes(c.path));
        // The module's name in the message shows that its declaration had been read by the time it
        // was refused.
        EXPECT_NE(error.find(fmt::format("cannot load code module {}: ", c.moduleName)), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        const Module* listed = Engine::Code::FindModule(c.moduleName);
        // Nothing may be listed under the first three names. CodeTests.Host must still be found,
        // but as the built-in module and not the refused file.
        EXPECT_TRUE(listed == nullptr || listed->IsBuiltIn()) << c.moduleName;
    }
    // Refused before it was opened: none of its code ran.
    EXPECT_EQ(Engine::Type::Find("FutureAbi.Marker"), nullptr);
}

TEST(ModuleLoaderTest, AModuleRefusedAfterItRanIsNotRunAgain)
{
    const std::vector<uint8_t> image = ReadFileBytes(NO_ENTRY_MODULE_PATH);
    // The test of wrongly declared modules loads this file too, so this may already be a repeated
    // attempt. Only the part of the text common to both attempts is checked.
    const std::string first = LoadError(image);
    EXPECT_NE(first.find("it exports no EngineCodeModuleEntry"), std::string::npos) << first;
    // The marker type is registered although the load failed: the missing entry is noticed only
    // after the image was opened and its initialisers ran.
    EXPECT_EQ(RegisteredTypesNamed("NoEntry.Marker"), 1);
    const std::string again = LoadError(image);
    EXPECT_NE(again.find("it exports no EngineCodeModuleEntry"), std::string::npos) << again;
    // The repeated refusal gives the first reason again and adds that the name cannot be used by
    // another image.
    EXPECT_NE(again.find("its name stays taken"), std::string::npos) << again;
    // Still 1, so the second attempt was refused without running the initialisers again.
    EXPECT_EQ(RegisteredTypesNamed("NoEntry.Marker"), 1);
    // A name that stays taken is still not a loaded module, so the lookup finds nothing.
    EXPECT_EQ(Engine::Code::FindModule("Tests.NoEntry"), nullptr);
}

}  // namespace
}  // namespace CodeTests
