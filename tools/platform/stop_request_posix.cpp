#include <signal.h>

#include "platform/stop_request.h"

namespace tqtool {
namespace {

volatile sig_atomic_t g_requested = 0;
struct sigaction g_previous_interrupt {};
struct sigaction g_previous_terminate {};

extern "C" void on_stop_signal(int) {
  g_requested = 1;
}

}  // namespace

StopRequest::StopRequest() {
  g_requested = 0;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // The library's reads and writes go on after the signal; the command looks
  // at the request once the exchange under way has ended.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &g_previous_interrupt);
  sigaction(SIGTERM, &action, &g_previous_terminate);
}

StopRequest::~StopRequest() {
  sigaction(SIGINT, &g_previous_interrupt, nullptr);
  sigaction(SIGTERM, &g_previous_terminate, nullptr);
}

bool StopRequest::requested() const {
  return g_requested != 0;
}

}  // namespace tqtool
