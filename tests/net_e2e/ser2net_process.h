// Debian's ser2net, started by a test on a configuration of its own and
// stopped by its process id: one connection from a TCP port on the loopback
// address (chosen free by the system) to a serial device.
#pragma once

#include <sys/types.h>

#include <string>

namespace tq::testing {

enum class Accepter { rfc2217, raw };

class Ser2netProcess {
 public:
  Ser2netProcess() = default;
  ~Ser2netProcess();
  Ser2netProcess(const Ser2netProcess&) = delete;
  Ser2netProcess& operator=(const Ser2netProcess&) = delete;

  // The installed program, or empty when ser2net is not installed.
  static std::string program();

  // Writes the configuration into a fresh temporary folder and starts
  // ser2net on it, serving `device` at 9600n81 without modem control, with
  // or without ser2net's wait for more characters before it sends, and
  // with or without Nagle's algorithm on its socket (nodelay).
  // False, with the reason in error(), when it does not come up listening.
  bool start(Accepter accepter, const std::string& device, bool chardelay = true,
             bool nodelay = false);
  // Ends it (SIGTERM, then SIGKILL if it lingers) and waits for it.
  void stop();
  // Signals it without waiting: SIGKILL for a server that dies, SIGSTOP
  // and SIGCONT for one that stops answering and comes back.
  void signal(int number) const;

  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  // rfc2217://127.0.0.1:PORT or socket://127.0.0.1:PORT.
  std::string url() const;
  const std::string& error() const { return error_; }
  // What ser2net printed.
  std::string log() const;

 private:
  bool find_listening_port();

  Accepter accepter_ = Accepter::rfc2217;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string folder_;
  std::string error_;
};

}  // namespace tq::testing
