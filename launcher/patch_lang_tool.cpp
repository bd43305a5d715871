/*
 * Translates launcher texts through a table loaded from a resource on first use, with the source
 * text itself as the key. TEXT falls back to that source text whenever a step of the lookup fails,
 * so callers can show its result directly. The table is published through an atomic pointer: once
 * loaded, it is read without the lock.
 */
#include "launcher/patch_lang_tool.h"

#include "launcher/game_utils.h"
#include "platform/core/enum_name.h"
#include "platform/core/exception_text.h"
#include "platform/engine/test_reset.h"
#include "platform/resources/resources.h"

std::mutex PatchLangTool::_sInitLock;
std::atomic<std::shared_ptr<const PatchLangTool::LangTable>> PatchLangTool::_sPatchLangDic;
std::atomic<Engine::SystemLanguage> PatchLangTool::_lang{Engine::SystemLanguage::ChineseSimplified};

namespace {

const bool kTestResetRegistered = (Engine::RegisterTestReset("PatchLangTool", &PatchLangTool::ResetForTests), true);

}  // namespace

std::shared_ptr<const PatchLangTool::LangTable> PatchLangTool::PatchLangDic()
{
    if (auto table = _sPatchLangDic.load()) return table;
    const std::scoped_lock lock(_sInitLock);
    // Another thread may have loaded the table while this one waited for the lock.
    if (auto table = _sPatchLangDic.load()) return table;
    std::shared_ptr<const LangTable> table;
    if (const auto resource = Engine::Resources::LoadText("patch_lang_json")) {
        // "null" reads as no table, like a missing resource.
        if (auto read = NativeScripts::GameUtils::DeserializeObject<std::optional<LangTable>>(resource->Text(), false)) {
            table = std::make_shared<const LangTable>(*std::move(read));
        }
    }
    // Set before the table is published, so a thread that finds the table without locking also
    // finds the language set. The lock is held here and is not recursive, so SetLang must not take
    // it.
    SetLang(Engine::Application::Language());
    // A null table is stored as null, so the next call tries the resource again.
    _sPatchLangDic.store(table);
    return table;
}

void PatchLangTool::SetLang(Engine::SystemLanguage language)
{
    Engine::Log::Info("  SetLang  " + Engine::EnumName(language));
    _lang.store(Engine::SystemLanguage::ChineseSimplified);
}

std::string PatchLangTool::TEXT(std::string_view content)
{
    std::shared_ptr<const LangTable> table;
    try {
        table = PatchLangDic();
    } catch (const std::exception& error) {
        Engine::Log::Error("PatchLangTool: patch_lang_json is unreadable: " + Engine::DescribeException(error));
        return std::string(content);
    }
    if (!table) return std::string(content);
    // The pointers found here and below point into the table, which the local shared pointer keeps
    // alive even if the static one is reset.
    const auto* translations = table->Find(std::string(content));
    if (translations == nullptr || !translations->has_value()) return std::string(content);
    const auto* text = (*translations)->Find(Engine::EnumName(_lang.load()));
    if (text == nullptr || !text->has_value() || (*text)->empty()) return std::string(content);
    return **text;
}

void PatchLangTool::ResetForTests()
{
    const std::scoped_lock lock(_sInitLock);
    _sPatchLangDic.store(nullptr);
    _lang.store(Engine::SystemLanguage::ChineseSimplified);
}
