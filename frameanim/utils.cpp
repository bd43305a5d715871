/*
 * Supports the baker's work with outside programs: it finds their executables, prepares folders,
 * writes the resize script and runs a command line to its end. No state is kept between calls; the
 * methods work from their arguments, the fixed path tables and the application's data path. The
 * project folder derived from that path also places the temporary folder and bounds recursive
 * deletes. Failed probes and script writes are logged and return an empty string, which callers
 * have to test for, while RunCmd throws on an empty file name.
 */
#include "frameanim/utils.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "platform/os/child_process.h"
#include "platform/os/command_line.h"
#include "platform/os/file_system.h"
#include "platform/resources/resources.h"

namespace fs = std::filesystem;

namespace SpineToFrameAnimation {

namespace {

// Order matters: Probe returns the first hit, so with several versions installed the newest listed
// one wins.
constexpr const char* kPhotoshopLocations[] = {
    R"(C:\Program Files\Adobe\Adobe Photoshop 2024\Photoshop.exe)",
    R"(C:\Program Files\Adobe\Adobe Photoshop 2023\Photoshop.exe)",
    R"(C:\Program Files\Adobe\Adobe Photoshop 2022\Photoshop.exe)",
    R"(C:\Program Files\Adobe\Adobe Photoshop 2021\Photoshop.exe)",
    R"(C:\Program Files\Adobe\Adobe Photoshop 2020\Photoshop.exe)",
    R"(C:\Program Files\Adobe\Adobe Photoshop CC 2019\Photoshop.exe)",
    R"(C:\Program Files\Adobe\Adobe Photoshop CC 2018\Photoshop.exe)",
};

constexpr const char* kSpineLocations[] = {
    R"(C:\Program Files (x86)\Spine\Spine.com)", R"(C:\Program Files\Spine\Spine.com)",
    R"(C:\Spine\Spine.com)",                     R"(D:\Program Files (x86)\Spine\Spine.com)",
    R"(D:\Program Files\Spine\Spine.com)",       R"(D:\Spine\Spine.com)",
};

// N is deduced from the table, so a path added there is probed without a count to update.
template <size_t N>
std::string Probe(const char* const (&locations)[N], std::string_view tool)
{
    for (const char* location : locations) {
        // Only an absolute path of this system counts: on other systems the
        // drive-letter paths would name files relative to the working folder.
        fs::path path(location);
        if (path.is_absolute() && Engine::Os::FileExists(path)) {
            Engine::Log::Info(fmt::format("{} executable found at: {}", tool, location));
            return location;
        }
    }
    Engine::Log::Error(fmt::format("{} executable not found in standard locations.", tool));
    return {};
}

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// expanded again. `from` must not be empty: it would match at every position and the loop would
// not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string Utils::ProjectPath()
{
    fs::path data(Engine::Application::DataPath());
    std::error_code error;
    fs::path absolute = fs::absolute(data, error);
    // When the path cannot be made absolute, the data path is used as given instead of throwing.
    if (error) absolute = data;
    absolute = absolute.lexically_normal();
    // "/game/Assets/" has an empty file name, and its parent_path is only "/game/Assets". Dropping
    // the separator first lets the return below yield "/game"; a bare root is left alone.
    if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
    return absolute.parent_path().string();
}

std::string Utils::TempPath() { return (fs::path(ProjectPath()) / "Spine2Frames").string(); }

void Utils::MakeDirEmpty(const std::string& dir, bool recursive)
{
    if (dir.empty()) {
        Engine::Log::Error("MakeDirEmpty: refused to empty the empty path");
        return;
    }
    if (!Engine::Os::DirectoryExists(dir)) {
        if (!Engine::Os::CreateDirectories(dir)) Engine::Log::Error("MakeDirEmpty: cannot create \"" + dir + "\"");
        // A folder that was just created has nothing to delete.
        return;
    }
    if (recursive) {
        // ProjectPath is handed over as the folder that the delete must not remove.
        Engine::Os::DeleteResult result = Engine::Os::DeleteDirectoryTree(dir, ProjectPath());
        if (!result) Engine::Log::Error("MakeDirEmpty: " + result.error);
        return;
    }
    if (int failures = Engine::Os::DeleteFilesIn(dir); failures > 0) {
        Engine::Log::Error(fmt::format("MakeDirEmpty: {} files in \"{}\" could not be deleted", failures, dir));
    }
}

std::string Utils::FindPhotoshopExecutable() { return Probe(kPhotoshopLocations, "Photoshop"); }

std::string Utils::FindSpineExecutable() { return Probe(kSpineLocations, "Spine"); }

std::string Utils::EscapeScriptText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative where char is signed and
        // pass for control characters below.
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '"': escaped += "\\\""; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            case '\t': escaped += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    escaped += fmt::format("\\u{:04x}", c);
                } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                            static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
                    // U+2028 and U+2029 end a line inside script text literals too.
                    escaped += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
                    // Skips two bytes of the three-byte sequence; the loop's own increment skips
                    // the third.
                    i += 2;
                } else {
                    escaped.push_back(static_cast<char>(c));
                }
        }
    }
    return escaped;
}

std::string Utils::GeneratorTempScript(const std::string& dir, const std::string& input, int32_t width,
                                       int32_t height)
{
    Engine::Ref<Engine::TextAsset> scriptTemplate = Engine::Resources::LoadText(kTemplateResource);
    if (!scriptTemplate) {
        Engine::Log::Error(fmt::format("GeneratorTempScript: the script template \"{}\" is missing", kTemplateResource));
        return {};
    }
    if (!Engine::Os::DirectoryExists(dir) && !Engine::Os::CreateDirectories(dir)) {
        Engine::Log::Error("GeneratorTempScript: cannot create \"" + dir + "\"");
        return {};
    }
    fs::path target = fs::path(dir) / kScriptFileName;
    // The script of an earlier call goes first, so that a failed open below does not leave it to
    // be mistaken for the new one.
    Engine::Os::DeleteFile(target);

    std::string script = scriptTemplate->Text();
    // These patterns must match the template's text exactly; a line that differs stays as it is,
    // with no error, so change both together. Escaping keeps the input inside its literal: C:\in
    // is written as C:\\in.
    ReplaceAll(script, R"(var inputDir = "pngDir";)", "var inputDir = \"" + EscapeScriptText(input) + "\";");
    // The number stays a quoted string in the script: width 64 gives var targetWidth = "64";
    ReplaceAll(script, R"(var targetWidth = "width";)", fmt::format("var targetWidth = \"{}\";", width));
    ReplaceAll(script, R"(var targetHeight = "height";)", fmt::format("var targetHeight = \"{}\";", height));

    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << script;
    out.close();
    // Tested after close, which flushes, so this one check covers a failed open, write or flush.
    if (!out) {
        Engine::Log::Error("GeneratorTempScript: cannot write \"" + target.string() + "\"");
        return {};
    }
    return target.string();
}

void Utils::RunCmd(const std::string& file, const std::string& args)
{
    if (file.empty()) throw std::invalid_argument("Invalid parameter file:[" + file + "] args:[" + args + "]");
    std::string buffer = "Run cmd : " + file + " " + args;
    Engine::Os::ChildProcess process(file, Engine::Os::SplitCommandLine(args));
    // Blocks the calling thread until the tool ends; the output is collected after that, so the
    // record is logged once and in one piece.
    int exitCode = process.Wait();
    for (const std::string& line : process.Lines()) {
        buffer += '\n';
        buffer += line;
    }
    if (exitCode != 0) {
        Engine::Log::Error(buffer);
    } else {
        Engine::Log::Info(buffer);
    }
}

}  // namespace SpineToFrameAnimation
