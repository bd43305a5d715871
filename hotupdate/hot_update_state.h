#pragma once
// EHotUpdateState: the states of one hot-update run (ZuvoHotUpdateOperation).
// The numbering is not the run order: a run goes
//   None, InitializePackages, InitializedPackages, RequestPackagesVersion,
//   RequestedPackagesVersion, UpdatePackagesManifest, UpdatedPackagesManifest,
//   ClearPackagesCache, ClearedPackagesCache, CreatePackagesDownloader,
//   DownloadPackagesFiles, DownloadedPackagesFiles, Done
// (the cache is cleared after the manifests are updated and before the
// downloaders are created). The names appear in log lines and error reports.

#include <cstdint>

#include "platform/core/enum_name.h"

namespace Zuvo::Runtime {

enum class EHotUpdateState : int32_t {
    None = 0,
    InitializePackages = 1,
    InitializedPackages = 2,
    RequestPackagesVersion = 3,
    RequestedPackagesVersion = 4,
    UpdatePackagesManifest = 5,
    UpdatedPackagesManifest = 6,
    CreatePackagesDownloader = 7,
    DownloadPackagesFiles = 8,
    DownloadedPackagesFiles = 9,
    ClearPackagesCache = 10,
    ClearedPackagesCache = 11,
    Done = 12,
};

}  // namespace Zuvo::Runtime

ENGINE_ENUM_NAMES(Zuvo::Runtime::EHotUpdateState, {Zuvo::Runtime::EHotUpdateState::None, "None"},
                  {Zuvo::Runtime::EHotUpdateState::InitializePackages, "InitializePackages"},
                  {Zuvo::Runtime::EHotUpdateState::InitializedPackages, "InitializedPackages"},
                  {Zuvo::Runtime::EHotUpdateState::RequestPackagesVersion, "RequestPackagesVersion"},
                  {Zuvo::Runtime::EHotUpdateState::RequestedPackagesVersion, "RequestedPackagesVersion"},
                  {Zuvo::Runtime::EHotUpdateState::UpdatePackagesManifest, "UpdatePackagesManifest"},
                  {Zuvo::Runtime::EHotUpdateState::UpdatedPackagesManifest, "UpdatedPackagesManifest"},
                  {Zuvo::Runtime::EHotUpdateState::CreatePackagesDownloader, "CreatePackagesDownloader"},
                  {Zuvo::Runtime::EHotUpdateState::DownloadPackagesFiles, "DownloadPackagesFiles"},
                  {Zuvo::Runtime::EHotUpdateState::DownloadedPackagesFiles, "DownloadedPackagesFiles"},
                  {Zuvo::Runtime::EHotUpdateState::ClearPackagesCache, "ClearPackagesCache"},
                  {Zuvo::Runtime::EHotUpdateState::ClearedPackagesCache, "ClearedPackagesCache"},
                  {Zuvo::Runtime::EHotUpdateState::Done, "Done"})
