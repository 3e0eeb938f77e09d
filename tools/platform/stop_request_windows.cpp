#include <windows.h>

#include <atomic>

#include "platform/stop_request.h"

namespace tqtool {
namespace {

// The console calls the handler on a thread of its own.
std::atomic<bool> g_requested{false};

BOOL WINAPI on_stop_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  g_requested = true;
  return TRUE;
}

}  // namespace

StopRequest::StopRequest() {
  g_requested = false;
  SetConsoleCtrlHandler(on_stop_event, TRUE);
}

StopRequest::~StopRequest() {
  SetConsoleCtrlHandler(on_stop_event, FALSE);
}

bool StopRequest::requested() const {
  return g_requested;
}

}  // namespace tqtool
