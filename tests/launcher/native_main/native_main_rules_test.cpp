// The launcher's pure rules: what a server-state body means and in which
// order the hand-over searches the loaded code modules.
#include "launcher/native_main.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/code/module_loader.h"

namespace {

using NativeScripts::NativeMain;

TEST(NativeMainServerState, OnlyZeroWithAtMostOneTrailingLineFeedMeansMaintenance)
{
    struct Case {
        std::string body;
        bool maintenance;
    };
    const Case cases[] = {
        {"0", true},     {"0\n", true},  {"0\n\n", false}, {" 0", false}, {"0 ", false},
        {"1", false},    {"", false},    {"\n", false},    {"0\r\n", false}, {"00", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NativeMain::IsServerMaintainBody(c.body), c.maintenance) << '"' << c.body << '"';
}

void LoadModuleFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(image.empty()) << path;
    Engine::Code::LoadModule(image);
}

// Zeta.Core, Beta.Patch and Alpha.Patch.Extra all define NativeMainTests.Probe;
// Zeta.Core and Beta.Patch also NativeMainTests.SecondProbe. They are loaded
// in the reverse of the search order, so load order cannot explain a result.
TEST(NativeMainFindTypeByName, PatchModulesFirstThenEachGroupInOrdinalOrder)
{
    LoadModuleFile(NATIVE_MAIN_ZETA_CORE_MODULE_PATH);
    LoadModuleFile(NATIVE_MAIN_BETA_PATCH_MODULE_PATH);
    LoadModuleFile(NATIVE_MAIN_ALPHA_PATCH_EXTRA_MODULE_PATH);

    const struct {
        const char* typeName;
        const char* moduleName;  // nullptr: not found
    } cases[] = {
        {"NativeMainTests.Probe", "Alpha.Patch.Extra"},
        {"NativeMainTests.SecondProbe", "Beta.Patch"},
        {"NativeMainTests.Missing", nullptr},
        {"NativeMainTests.probe", nullptr},  // exact names only
    };
    for (const auto& c : cases) {
        const Engine::Type* type = NativeMain::FindTypeByName(c.typeName);
        if (!c.moduleName) {
            EXPECT_EQ(type, nullptr) << c.typeName;
            continue;
        }
        ASSERT_NE(type, nullptr) << c.typeName;
        EXPECT_EQ(type->FullName(), c.typeName);
        EXPECT_EQ(type->ModuleName(), c.moduleName) << c.typeName;
    }
}

}  // namespace
