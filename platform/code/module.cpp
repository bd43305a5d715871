#include "platform/code/module.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/code/module_load_error.h"

namespace Engine::Code {

namespace {

struct ModuleList {
    std::mutex mutex;
    std::vector<std::unique_ptr<Module>> modules;
    // Where each type's registering initialiser is mapped: filled on first
    // use, since dladdr searches symbol tables. Never stale: nothing is
    // ever unloaded.
    std::unordered_map<const Type*, const void*> typeBases;
};

// Never destroyed: built-in modules announce themselves from static
// initialisers, and lookups may come until the very end of the process.
ModuleList& List()
{
    static ModuleList* list = new ModuleList();
    return *list;
}

// The load address of the shared object (or program) holding the address.
const void* BaseOf(const void* address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0) return nullptr;
    return info.dli_fbase;
}

// Never called with the list's lock held: dladdr takes the dynamic linker's
// lock, which a module being opened holds while its initialisers run.
const void* BaseOf(const Type& type)
{
    ModuleList& list = List();
    {
        std::lock_guard lock(list.mutex);
        auto known = list.typeBases.find(&type);
        if (known != list.typeBases.end()) return known->second;
    }
    const void* registrar = type.RegistrarAddress();
    if (registrar == nullptr) return nullptr;  // not registered (yet): try again next time
    const void* base = BaseOf(registrar);
    std::lock_guard lock(list.mutex);
    list.typeBases.emplace(&type, base);
    return base;
}

const Module* ModuleAt(const void* base)
{
    if (base == nullptr) return nullptr;
    ModuleList& list = List();
    std::lock_guard lock(list.mutex);
    for (const std::unique_ptr<Module>& module : list.modules) {
        if (ModuleAccess::Base(*module) == base) return module.get();
    }
    return nullptr;
}

}  // namespace

Module::Module(std::string fullName, const void* base, std::span<const uint8_t> image, std::vector<uint8_t> symbols)
    : fullName_(std::move(fullName)), base_(base), image_(image), symbols_(std::move(symbols))
{
}

std::vector<const Type*> Module::Types() const
{
    std::vector<const Type*> types;
    for (const Type* type : Type::All()) {
        if (BaseOf(*type) == base_) types.push_back(type);
    }
    return types;
}

const Type* Module::FindType(std::string_view fullName) const
{
    for (const Type* type : Type::All()) {
        if (type->FullName() == fullName && BaseOf(*type) == base_) return type;
    }
    return nullptr;
}

const Module& ModuleAccess::Add(std::string fullName, const void* base, std::span<const uint8_t> image,
                                std::vector<uint8_t> symbols)
{
    ModuleList& list = List();
    std::lock_guard lock(list.mutex);
    for (const std::unique_ptr<Module>& module : list.modules) {
        if (module->fullName_ == fullName) {
            throw ModuleLoadError(fmt::format("a code module named {} is already loaded", fullName));
        }
        if (module->base_ == base) {
            throw ModuleLoadError(fmt::format("{} and {} declare the same shared object", module->fullName_, fullName));
        }
    }
    list.modules.push_back(
        std::unique_ptr<Module>(new Module(std::move(fullName), base, image, std::move(symbols))));
    return *list.modules.back();
}

const void* ModuleAccess::Base(const Module& module) { return module.base_; }

std::vector<const Module*> LoadedModules()
{
    ModuleList& list = List();
    std::lock_guard lock(list.mutex);
    std::vector<const Module*> modules;
    modules.reserve(list.modules.size());
    for (const std::unique_ptr<Module>& module : list.modules) modules.push_back(module.get());
    return modules;
}

const Module* FindModule(std::string_view fullName)
{
    ModuleList& list = List();
    std::lock_guard lock(list.mutex);
    for (const std::unique_ptr<Module>& module : list.modules) {
        if (module->FullName() == fullName) return module.get();
    }
    return nullptr;
}

bool SearchesBefore(std::string_view fullName, std::string_view otherFullName)
{
    constexpr std::string_view kPatch = "Patch";
    const bool patch = fullName.find(kPatch) != std::string_view::npos;
    const bool otherPatch = otherFullName.find(kPatch) != std::string_view::npos;
    if (patch != otherPatch) return patch;
    // string_view compares through char_traits<char>, that is as unsigned
    // bytes: ordinal order.
    return fullName < otherFullName;
}

std::vector<const Module*> ModulesInSearchOrder()
{
    std::vector<const Module*> modules = LoadedModules();
    std::sort(modules.begin(), modules.end(),
              [](const Module* a, const Module* b) { return SearchesBefore(a->FullName(), b->FullName()); });
    return modules;
}

const Module* ModuleOf(const Type& type) { return ModuleAt(BaseOf(type)); }

const Module* ModuleOf(const void* address) { return ModuleAt(BaseOf(address)); }

}  // namespace Engine::Code
