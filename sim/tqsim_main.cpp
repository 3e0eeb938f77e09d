// tqsim: serves the simulated reader on a pseudo-terminal until SIGINT or
// SIGTERM, for developing and testing applications without the hardware.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cards/card_image_file.h"
#include "field_control.h"
#include "simulator.h"
#include "tqsim_options.h"

namespace {

using tq::sim::TqsimOptions;

// A symbolic link at `link` to the pty; an old symbolic link there is
// replaced, anything else is left alone and refused.
bool make_link(const std::string& link, const std::string& target) {
  struct stat info {};
  // lstat looks at the link itself, so an old link whose pty is gone is still found and replaced;
  // stat would follow it and fail.
  if (lstat(link.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) {
      std::fprintf(stderr, "tqsim: %s exists and is not a symbolic link\n", link.c_str());
      return false;
    }
    unlink(link.c_str());
  }
  if (symlink(target.c_str(), link.c_str()) != 0) {
    std::fprintf(stderr, "tqsim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// Writes card memories back to their image files. A path belongs to the card at the same position
// in the station's field at this moment. A failed save is reported and the loop goes on with the
// next card.
void save_images(tq::sim::Simulator& sim, const TqsimOptions& options) {
  for (std::size_t station = 0; station < options.image_paths.size(); ++station) {
    const auto& paths = options.image_paths[station];
    for (std::size_t card = 0; card < paths.size(); ++card) {
      // An empty path marks a card with no image file to write to.
      if (paths[card].empty()) continue;
      sim.with_reader(
          [&](tq::sim::Reader& reader) {
            // The field can hold fewer cards now than at the start, since control commands can
            // empty it, and reader.card throws on an index past the end.
            if (card >= reader.card_count()) return;
            std::string error;
            if (!tq::sim::save_card_image(paths[card], reader.card(card).memory(), error)) {
              std::fprintf(stderr, "tqsim: %s\n", error.c_str());
            }
          },
          station);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options =
      tq::sim::parse_tqsim_options({argv + 1, static_cast<std::size_t>(argc - 1)}, error);
  if (!options) {
    std::fprintf(stderr, "tqsim: %s (see tqsim --help)\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(tq::sim::tqsim_help().c_str(), stdout);
    return 0;
  }

  // The signals are taken by sigwait below, never by the serving thread.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Must come before sim.start, because a new thread inherits the signal mask of its creator. With
  // the signals unblocked, their default action would end the process before the images are saved
  // and the link is removed.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  tq::sim::Options sim_options;
  sim_options.stations = options->stations;
  if (options->verbose) {
    sim_options.log = [](const std::string& line) {
      std::printf("%s\n", line.c_str());
      // Without the flush, output to a pipe or file would sit in the buffer instead of appearing
      // as requests come in.
      std::fflush(stdout);
    };
  }
  tq::sim::Simulator sim(std::move(sim_options));
  if (!sim.start()) {
    std::fprintf(stderr, "tqsim: %s\n", sim.error().c_str());
    return 1;
  }
  // Faults are armed before the path is linked or printed, so they are in place by the time a user
  // learns where to connect.
  for (std::size_t station = 0; station < options->stations.size(); ++station) {
    sim.with_reader(
        [&](tq::sim::Reader& reader) {
          tq::sim::arm_faults(reader.faults(), options->faults, station);
        },
        station);
  }
  if (!options->link_path.empty() && !make_link(options->link_path, sim.path())) return 1;
  // Declared after sim so that it is destroyed first on an early return, while the simulator it
  // was started with still exists. The simulator's own destructor then stops serving.
  tq::sim::FieldControl control;
  if (!options->control_path.empty()) {
    std::string control_error;
    if (!control.start(sim, options->control_path, control_error)) {
      std::fprintf(stderr, "tqsim: %s\n", control_error.c_str());
      return 1;
    }
  }
  const std::string& reach = options->link_path.empty() ? sim.path() : options->link_path;
  std::printf("tqsim: the simulated reader is on %s\n", sim.path().c_str());
  std::printf("tqsim: run your program with TQ_COM1=%s and open port 0; Ctrl-C stops\n",
              reach.c_str());
  // Flushed so that a script reading this through a pipe gets the path while the process waits
  // below.
  std::fflush(stdout);

  int signal_number = 0;
  // A signal that arrived during the start-up is still pending, as it was blocked, and makes this
  // return at once.
  sigwait(&stop_signals, &signal_number);
  // Field commands stop first, as they act on the simulator, then the link. The images are saved
  // after that, when no host can still be writing to the cards; with_reader works on a stopped
  // simulator because the readers remain.
  control.stop();
  sim.stop();
  if (options->save_images) save_images(sim, *options);
  if (!options->link_path.empty()) unlink(options->link_path.c_str());
  return 0;
}
