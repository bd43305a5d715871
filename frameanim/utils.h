#pragma once
// Utils: file-system and process helpers of the edit-time baker: the project
// and temporary folders, emptying a folder, the fixed install locations of
// the image editor and the animation tool, the image-resize script written
// from its template, and running a command-line tool with its output
// logged. At run time only the tool probes are reached (Spine2FrameConf).
//
// Platform notes: the probe lists hold Windows install paths; elsewhere they
// are not absolute paths, so nothing is found and the probes log their
// "not found" errors. Deletes are guarded (see MakeDirEmpty). RunCmd starts
// the tool without a shell.
//
// Threading: main thread; RunCmd's two output readers run on their own
// threads and append under one lock (see platform/os/child_process.h).

#include <cstdint>
#include <string>
#include <string_view>

namespace SpineToFrameAnimation {

class Utils {
public:
    static constexpr const char* kTemplateResource = "Spine2Frames/photoshop_script_resize";
    static constexpr const char* kScriptFileName = "resize_image.jsx";

    // The absolute parent folder of Application::DataPath() (a trailing
    // separator is ignored), computed on every read.
    static std::string ProjectPath();
    // ProjectPath joined with "Spine2Frames".
    static std::string TempPath();

    // Creates `dir` when missing. Otherwise: recursive, deletes `dir` with
    // everything in it (the folder itself is gone afterwards); not
    // recursive, deletes the files directly inside and keeps subfolders.
    // A recursive delete of "", a root, ProjectPath or an ancestor of it is
    // refused with an error line; links are removed, not followed.
    static void MakeDirEmpty(const std::string& dir, bool recursive = true);

    // The first image-editor executable of the fixed install list, logged;
    // empty (and an error line) when none exists.
    static std::string FindPhotoshopExecutable();
    // The same for the animation tool's command-line executable.
    static std::string FindSpineExecutable();

    // Writes `dir`/resize_image.jsx from the built-in template, with the
    // input folder and the target size filled in; returns its path. A
    // missing template logs an error, writes nothing and returns "".
    static std::string GeneratorTempScript(const std::string& dir, const std::string& input, int32_t width,
                                           int32_t height);

    // Runs `file` with `args` (split by the command line's quoting rules,
    // see platform/os/command_line.h) to its end and logs "Run cmd : file
    // args" and every non-empty output line as one record: error level on
    // a non-zero exit code, info otherwise. Throws std::invalid_argument
    // for an empty `file` and std::system_error when it cannot start.
    static void RunCmd(const std::string& file, const std::string& args);

    // `text` as the inside of a double-quoted script text literal: backslash,
    // quote and line breaks escaped, other control characters as \uXXXX.
    static std::string EscapeScriptText(std::string_view text);
};

}  // namespace SpineToFrameAnimation
