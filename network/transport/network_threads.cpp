#include "network/transport/network_threads.h"

#include <boost/asio/post.hpp>

#include "platform/core/log.h"

namespace Orvane::Network {
namespace {

// Connect and reconnect tasks mostly wait for the I/O thread; a few threads
// keep one slow name lookup from holding up the other sockets.
constexpr int BlockingPoolThreads = 4;

}  // namespace

NetworkThreads& NetworkThreads::Instance()
{
    static NetworkThreads* const instance = new NetworkThreads();
    return *instance;
}

NetworkThreads::NetworkThreads()
    : keepRunning_(boost::asio::make_work_guard(io_)),
      ioThread_([this] {
          // A completion handler that throws must not end the thread every
          // socket depends on.
          for (;;) {
              try {
                  io_.run();
                  return;
              } catch (...) {
                  Engine::Log::CurrentException();
              }
          }
      }),
      blockingPool_(BlockingPoolThreads)
{
}

void NetworkThreads::RunBlocking(std::function<void()> task)
{
    boost::asio::post(blockingPool_, [task = std::move(task)] {
        try {
            task();
        } catch (...) {
            Engine::Log::CurrentException();
        }
    });
}

}  // namespace Orvane::Network
