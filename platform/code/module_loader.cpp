#include "platform/code/module_loader.h"

#include <dlfcn.h>
#include <fmt/format.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/code/module_abi.h"
#include "platform/code/module_declaration.h"
#include "platform/core/log.h"
#include "platform/engine/type.h"

namespace Engine::Code {

namespace {

struct LoaderState {
    std::mutex mutex;  // serialises loads
    // Modules refused after they were opened: their initialisers ran, so
    // their names stay taken and a retry gives the same refusal.
    std::unordered_map<std::string, std::string> refusedAfterOpen;
};

LoaderState& State()
{
    static LoaderState* state = new LoaderState();
    return *state;
}

// True on a thread while it opens a module: the module's own announcement
// is left to the loader.
thread_local bool openingModule = false;

class OpeningScope {
public:
    OpeningScope() { openingModule = true; }
    ~OpeningScope() { openingModule = false; }
    OpeningScope(const OpeningScope&) = delete;
    OpeningScope& operator=(const OpeningScope&) = delete;
};

[[noreturn]] void Refuse(std::string_view moduleName, std::string_view reason)
{
    throw ModuleLoadError(fmt::format("cannot load code module {}: {}", moduleName, reason));
}

std::string ErrnoText(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

// The image in an anonymous memory file, mapped read-only so that the module
// keeps its bytes without a second copy. Once the module is opened the file
// is kept for the whole process: the dynamic linker knows the module by the
// path /proc/self/fd/N and would hand out this module again for a later
// file that reused the descriptor number.
class MemoryFile {
public:
    MemoryFile(const std::string& moduleName, std::span<const uint8_t> image) : size_(image.size())
    {
        fd_ = memfd_create(moduleName.c_str(), MFD_CLOEXEC);
        if (fd_ < 0) Refuse(moduleName, ErrnoText("memfd_create failed"));
        for (size_t written = 0; written < image.size();) {
            ssize_t count = write(fd_, image.data() + written, image.size() - written);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                std::string reason = ErrnoText("writing the memory file failed");
                Close();
                Refuse(moduleName, reason);
            }
            written += static_cast<size_t>(count);
        }
        void* mapped = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
        if (mapped == MAP_FAILED) {
            std::string reason = ErrnoText("mapping the memory file failed");
            Close();
            Refuse(moduleName, reason);
        }
        bytes_ = static_cast<const uint8_t*>(mapped);
    }

    ~MemoryFile()
    {
        if (!kept_) Close();
    }

    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string Path() const { return fmt::format("/proc/self/fd/{}", fd_); }
    std::span<const uint8_t> Bytes() const { return {bytes_, size_}; }
    void Keep() { kept_ = true; }

private:
    void Close()
    {
        if (bytes_ != nullptr) munmap(const_cast<uint8_t*>(bytes_), size_);
        bytes_ = nullptr;
        close(fd_);
    }

    int fd_ = -1;
    const uint8_t* bytes_ = nullptr;
    size_t size_;
    bool kept_ = false;
};

// The module's entry, checked: exported by the module itself (dlsym also
// searches its dependencies), answering with our ABI version and the
// declared name. Returns the module's load address.
const void* CheckEntry(void* handle, const ModuleDeclaration& declaration)
{
    const std::string& name = declaration.fullName;
    void* symbol = dlsym(handle, kModuleEntrySymbol);
    link_map* module = nullptr;
    link_map* owner = nullptr;
    Dl_info info{};
    if (symbol == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &module) != 0 ||
        dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 || owner != module) {
        Refuse(name, fmt::format("it exports no {}", kModuleEntrySymbol));
    }
    const ModuleEntry* entry = reinterpret_cast<ModuleEntryFunction>(symbol)();
    if (entry == nullptr || entry->fullName == nullptr) Refuse(name, "its entry gives no module");
    if (entry->abiVersion != kModuleAbiVersion) {
        Refuse(name, fmt::format("its entry is built for ABI version {}; the system's is {}", entry->abiVersion,
                                 kModuleAbiVersion));
    }
    if (entry->fullName != name) Refuse(name, fmt::format("its entry names another module, {}", entry->fullName));
    return info.dli_fbase;
}

}  // namespace

const Module& LoadModule(std::span<const uint8_t> image, std::span<const uint8_t> symbols)
{
    ModuleDeclaration declaration;
    try {
        declaration = ReadModuleDeclaration(image);
    } catch (const ModuleLoadError& error) {
        throw ModuleLoadError(fmt::format("cannot load code module: {}", error.what()));
    }
    const std::string& name = declaration.fullName;

    LoaderState& state = State();
    std::lock_guard lock(state.mutex);
    if (const Module* loaded = FindModule(name)) {
        if (loaded->IsBuiltIn()) Refuse(name, "a built-in module has that name");
        if (!std::ranges::equal(loaded->Image(), image)) Refuse(name, "it is already loaded from different bytes");
        return *loaded;
    }
    if (auto refused = state.refusedAfterOpen.find(name); refused != state.refusedAfterOpen.end()) {
        throw ModuleLoadError(fmt::format("{} (refused when it was opened: its name stays taken)", refused->second));
    }
    if (declaration.abiVersion != kModuleAbiVersion) {
        Refuse(name, fmt::format("it is built for ABI version {}; the system's is {}", declaration.abiVersion,
                                 kModuleAbiVersion));
    }

    MemoryFile file(name, image);
    void* handle = nullptr;
    {
        ModuleRegistrationScope credit(name);
        OpeningScope opening;
        handle = dlopen(file.Path().c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (handle == nullptr) {
        const char* error = dlerror();
        Refuse(name, fmt::format("the dynamic linker refused it: {}", error != nullptr ? error : "unknown error"));
    }
    file.Keep();
    try {
        const void* base = CheckEntry(handle, declaration);
        return ModuleAccess::Add(name, base, file.Bytes(), std::vector<uint8_t>(symbols.begin(), symbols.end()));
    } catch (const ModuleLoadError& error) {
        state.refusedAfterOpen.emplace(name, error.what());
        throw;
    }
}

bool Detail::AnnounceModule(const ModuleEntry& entry)
{
    if (openingModule) return false;
    Dl_info info{};
    if (dladdr(&entry, &info) == 0) {
        Log::Error(fmt::format("built-in code module {}: its library is not found", entry.fullName));
        return false;
    }
    try {
        ModuleAccess::Add(entry.fullName, info.dli_fbase, {}, {});
    } catch (const ModuleLoadError& error) {
        Log::Error(fmt::format("built-in code module {} is not listed: {}", entry.fullName, error.what()));
        return false;
    }
    return true;
}

}  // namespace Engine::Code
