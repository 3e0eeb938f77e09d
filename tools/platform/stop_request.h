// Ctrl-C as a request to stop a command that runs until the user ends it
// (watch): the command sees it between two steps and ends as after any
// other success, its last line written and the reader closed.
#pragma once

namespace tqtool {

class StopRequest {
 public:
  // Ctrl-C (and on POSIX systems SIGTERM) sets the request for as long as the
  // object lives, in place of ending the program.
  StopRequest();
  ~StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  bool requested() const;
};

}  // namespace tqtool
