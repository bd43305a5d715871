/*
 * Runs a server clock from a stored server time and the start-up clock reading taken with it, and
 * registers the test reset.
 */
#include "launcher/global_settings.h"

#include "platform/engine/test_reset.h"
#include "platform/engine/time.h"

namespace {

const bool kTestResetRegistered = (Engine::RegisterTestReset("GlobalSettings", &GlobalSettings::ResetForTests), true);

}  // namespace

void GlobalSettings::SetServerTm(double serverTime)
{
    _lastRealtimeSinceStartup = Engine::Time::RealTimeSinceStartup();
    _serverTm = serverTime;
}

double GlobalSettings::GetServerTm()
{
    // The elapsed time is taken in single precision, as the clock reads it.
    const float elapsed = Engine::Time::RealTimeSinceStartup() - _lastRealtimeSinceStartup;
    // After SetServerTm(1000) at real time 20, a call at 25.5 returns 1005.5.
    return _serverTm + static_cast<double>(elapsed);
}

void GlobalSettings::ResetForTests()
{
    // Fields are listed by hand: one added to the class but not here would keep its value across
    // tests.
    UserName_.reset();
    Uid_ = 0;
    Password_.reset();
    Channel_.reset();
    AuthType_.reset();
    ExtData_.reset();
    Sex_ = 0;
    ServerIndex_ = 0;
    ServerUrl_.reset();
    IsNewUser_ = 0;
    IsReLogin_ = false;
    Guid_.reset();
    LoginNoNet_ = 0;
    LoginData_.reset();
    UpdateInfo_.reset();
    HasSetPK_ = false;
    PushToken_.reset();
    ServerList_.reset();
    ServerMaintain_ = false;
    _serverTm = 0.0;
    _lastRealtimeSinceStartup = 0.0f;
}
