#pragma once
// Constants of the start-up funnel events (analytics event types and ids)
// and the default SDK name, shared by the launcher and the game code.
//
// Threading: the constants may be read from any thread; the two flags are
// main-thread state of the game code.
#include <string_view>

struct GameConst {
    static constexpr std::string_view FTUE_LOG_EVENT_TYPE = "preload";
    static constexpr std::string_view FTUE_LOG_EVENT_FIRST_TYPE = "preload_first";
    static constexpr std::string_view SDK_DEFAULT = "debug";

    // Game-code flags; nothing in the launcher reads them.
    static inline bool DebugMode = false;
    static inline bool TempDebug = false;
};

// Ids of the funnel events; the once-only ids end in "_首次".
struct JLogEventId {
    static constexpr std::string_view INIT_GAME = "1_初始化游戏";
    static constexpr std::string_view CHECK_APP = "2_检查APP";
    static constexpr std::string_view START_UPDATE = "3_开始更新";
    static constexpr std::string_view FINISH_UPDATE = "4_完成更新";
    static constexpr std::string_view FINISH_INIT = "5_完成初始化";
    static constexpr std::string_view INIT_GAME_FIRST = "1_初始化游戏_首次";
    static constexpr std::string_view CHECK_APP_FIRST = "2_检查APP_首次";
    static constexpr std::string_view START_UPDATE_FIRST = "3_开始更新_首次";
    // Spelled so (UDPATE): the name other code refers to.
    static constexpr std::string_view FINISH_UDPATE_FIRST = "4_完成更新_首次";
    static constexpr std::string_view FINISH_INIT_FIRST = "5_完成初始化_首次";
};
