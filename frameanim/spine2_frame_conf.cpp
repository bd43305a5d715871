/*
 * Supplies the bake settings from a stored resource or, failing that, from defaults made in
 * memory, and keeps the two tool paths pointing at existing files by probing again when needed.
 */
#include "frameanim/spine2_frame_conf.h"

#include "frameanim/bake_fields.h"
#include "frameanim/utils.h"
#include "platform/engine/singleton_table.h"
#include "platform/os/file_system.h"
#include "platform/resources/resources.h"

namespace SpineToFrameAnimation {

Engine::Ref<Spine2FrameConf> Spine2FrameConf::sInstance()
{
    // A reference to the table's slot, so the assignment below is what caches the instance; an
    // emptied slot makes the next call load again.
    Engine::Ref<Engine::Object>& stored = Engine::SingletonTable::Slot(Engine::TypeOf<Spine2FrameConf>().FullName());
    if (!stored) {
        Engine::Ref<Spine2FrameConf> loaded = Engine::Resources::Load<Spine2FrameConf>(kResourcePath);
        if (!loaded) {
            loaded = Engine::NewObject<Spine2FrameConf>();
            loaded->config = AniFrame{};
            // Called for the side effect: with no stored path, each getter probes and keeps what
            // it finds.
            loaded->photoshopPath();
            loaded->spinePath();
        }
        stored = loaded;
    }
    return Engine::RefCast<Spine2FrameConf>(stored);
}

const std::string& Spine2FrameConf::photoshopPath()
{
    // The file is checked on every call, so a tool that was moved or removed is noticed without a
    // reload.
    if (_photoshopPath.empty() || !Engine::Os::FileExists(_photoshopPath)) {
        _photoshopPath = Utils::FindPhotoshopExecutable();
    }
    return _photoshopPath;
}

const std::string& Spine2FrameConf::spinePath()
{
    if (_spinePath.empty() || !Engine::Os::FileExists(_spinePath)) _spinePath = Utils::FindSpineExecutable();
    return _spinePath;
}

void Spine2FrameConf::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "_photoshopPath", _photoshopPath);
    Engine::Field(archive, "_spinePath", _spinePath);
    Engine::Field(archive, "spineVersion", spineVersion);
    Engine::Field(archive, "kind", kind);
    Engine::Field(archive, "powerOfTwo", powerOfTwo);
    PairField(archive, "padding", padding);
    Engine::Field(archive, "frameSize", frameSize);
    if (archive.IsReading()) {
        // Read into a temporary and moved only if the callback ran; otherwise config keeps its
        // previous value.
        AniFrame read;
        bool stored = false;
        archive.Record("config", [&](Engine::Archive& inner) {
            stored = true;
            read.Serialize(inner);
        });
        if (stored) config = std::move(read);
    } else if (config) {
        Engine::Field(archive, "config", *config);
    }
}

}  // namespace SpineToFrameAnimation
