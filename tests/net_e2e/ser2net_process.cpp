#include "net_e2e/ser2net_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace tq::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 5s;
constexpr auto kStopTimeout = 2s;
constexpr auto kPollStep = 10ms;

std::string read_text(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The inodes of the sockets a process holds.
std::set<unsigned long> socket_inodes(pid_t pid) {
  std::set<unsigned long> inodes;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return inodes;
  while (const dirent* entry = readdir(dir)) {
    char target[64] = {};
    const std::string link = folder + "/" + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) <= 0) continue;
    unsigned long inode = 0;
    if (std::sscanf(target, "socket:[%lu]", &inode) == 1) inodes.insert(inode);
  }
  closedir(dir);
  return inodes;
}

// The port of a listening TCP socket among the inodes, from the kernel's
// table (/proc/net/tcp: "sl local rem st ... inode", st 0A is LISTEN).
int listening_port(const std::set<unsigned long>& inodes) {
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream lines(read_text(table));
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
      unsigned long inode = 0;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode;
      if (state != "0A" || inodes.count(inode) == 0) continue;
      return static_cast<int>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16));
    }
  }
  return 0;
}

}  // namespace

Ser2netProcess::~Ser2netProcess() {
  stop();
  if (folder_.empty()) return;
  for (const char* name : {"/ser2net.yaml", "/ser2net.log", "/ser2net.pid"}) {
    std::remove((folder_ + name).c_str());
  }
  rmdir(folder_.c_str());
}

std::string Ser2netProcess::program() {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PATH")) {
    std::istringstream parts(path);
    std::string folder;
    while (std::getline(parts, folder, ':')) folders.push_back(folder);
  }
  // Debian installs it in /usr/sbin, which a user's PATH may lack.
  folders.insert(folders.end(), {"/usr/sbin", "/usr/local/sbin", "/sbin"});
  for (const std::string& folder : folders) {
    const std::string candidate = folder + "/ser2net";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool Ser2netProcess::start(Accepter accepter, const std::string& device, bool chardelay,
                           bool nodelay) {
  accepter_ = accepter;
  const std::string binary = program();
  if (binary.empty()) {
    error_ = "ser2net is not installed (apt-get install ser2net; .ci/run installs it)";
    return false;
  }
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr ? temporary : "/tmp") + "/ser2net_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "no temporary folder for ser2net's configuration";
    return false;
  }
  folder_ = pattern;
  // Port 0: the system picks a free port; it is read back from /proc. No
  // %YAML header: ser2net 4.3 refuses the file with one. kickolduser off
  // (ser2net's default, spelled out): a second client is refused, the
  // first keeps the port. chardelay on is ser2net's default too: it holds
  // what the device sends for two character times before passing it on.
  // Without nodelay (the default) ser2net's socket holds a small segment
  // back while its previous one is unacknowledged (Nagle).
  const std::string config = folder_ + "/ser2net.yaml";
  std::ofstream(config) << "connection: &reader\n"
                        << "  accepter: "
                        << (accepter == Accepter::rfc2217 ? "telnet(rfc2217)," : "")
                        << (nodelay ? "tcp(nodelay)" : "tcp") << ",127.0.0.1,0\n"
                        << "  enable: on\n"
                        << "  options:\n"
                        << "    kickolduser: false\n"
                        << "    chardelay: " << (chardelay ? "true" : "false") << "\n"
                        << "  connector: serialdev," << device << ",9600n81,local\n";
  const std::string log_path = folder_ + "/ser2net.log";
  const std::string pid_path = folder_ + "/ser2net.pid";

  std::vector<std::string> words{binary, "-n", "-u", "-c", config, "-P", pid_path};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid_ < 0) {
    error_ = "fork failed";
    return false;
  }
  if (!find_listening_port()) {
    stop();
    return false;
  }
  return true;
}

bool Ser2netProcess::find_listening_port() {
  const auto give_up = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < give_up) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "ser2net ended at start: " + log();
      return false;
    }
    port_ = listening_port(socket_inodes(pid_));
    if (port_ != 0) return true;
    std::this_thread::sleep_for(kPollStep);
  }
  error_ = "ser2net did not listen within 5 s: " + log();
  return false;
}

void Ser2netProcess::signal(int number) const {
  if (pid_ > 0) kill(pid_, number);
}

void Ser2netProcess::stop() {
  if (pid_ <= 0) return;
  // A stopped process takes no SIGTERM until it runs again.
  kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  const auto give_up = std::chrono::steady_clock::now() + kStopTimeout;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= give_up) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  pid_ = -1;
}

std::string Ser2netProcess::url() const {
  return std::string(accepter_ == Accepter::rfc2217 ? "rfc2217" : "socket") +
         "://127.0.0.1:" + std::to_string(port_);
}

std::string Ser2netProcess::log() const {
  return folder_.empty() ? std::string() : read_text(folder_ + "/ser2net.log");
}

}  // namespace tq::testing
