#pragma once
// PatchLangTool: the launcher's text table. Every text the launcher shows
// passes through TEXT, keyed by its Chinese source text; the table is the
// built-in resource "patch_lang_json" ({"重试": {"ChineseSimplified": "..."}}),
// loaded at first use. The shown language is always ChineseSimplified; the
// device language only appears in the "  SetLang  " log line of each load.
//
// A missing resource leaves the table none and every access tries again.
// A table that does not read raises from PatchLangDic; TEXT logs that error
// and returns its key, so dialogs still appear.
//
// Threading: the load runs under a mutex; the loaded table is immutable and
// published as a shared pointer, so lookups take no lock. The resource itself
// is read through the engine's resources, so the first load belongs on the
// main thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/json_contract.h"
#include "platform/core/insertion_ordered_map.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/engine/application.h"

class PatchLangTool {
public:
    // Language name -> text; a null entry is none.
    using Translations = Engine::InsertionOrderedMap<std::string, std::optional<std::string>>;
    // Source text -> translations; a null entry is none.
    using LangTable = Engine::InsertionOrderedMap<std::string, std::optional<Translations>>;

    // The table, loaded on first use; none while "patch_lang_json" is
    // missing. Raises NativeScripts::JsonReadError for an unreadable table.
    static std::shared_ptr<const LangTable> PatchLangDic();
    // Logs the language's name; the shown language stays ChineseSimplified.
    static void SetLang(Engine::SystemLanguage language);
    // The translation of `content` for the current language when the table
    // has a non-empty one, else `content` itself.
    static std::string TEXT(std::string_view content);

    // TEXT(pattern) formatted with the arguments ({0}, {1:0.00}, ...). A
    // translation whose placeholders do not fit the arguments is replaced by
    // the source pattern, with a warning; never throws.
    template <class... Args>
    static std::string FormatText(std::string_view pattern, const Args&... args)
    {
        const std::string translated = TEXT(pattern);
        if (auto text = Engine::TryFormat(translated, args...)) return *std::move(text);
        Engine::Log::Warning("PatchLangTool: bad placeholders in the translation of \"" + std::string(pattern) +
                             "\": \"" + translated + "\"");
        return Engine::Format(pattern, args...);
    }

    // Test-only: forgets the loaded table (also run by the engine's test reset).
    static void ResetForTests();

private:
    static std::mutex _sInitLock;
    static std::atomic<std::shared_ptr<const LangTable>> _sPatchLangDic;
    static std::atomic<Engine::SystemLanguage> _lang;
};
