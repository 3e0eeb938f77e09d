/*
 * Draws a progress line on standard error, each update returning to the line's start to overwrite
 * the last, until finish() ends it.
 */
#include "format/progress_bar.h"

#include <cstdio>
#include <utility>

#include "platform/terminal.h"

namespace tqtool {

std::string render_progress(std::string_view label, std::size_t done, std::size_t total,
                            std::string_view unit, int width) {
  // Keeps filled within width; the unsigned subtraction below would wrap otherwise.
  if (done > total) done = total;
  // 32 of 64 at width 30 fills 15; a total of 0 shows a full bar instead of dividing by zero.
  const std::size_t filled =
      total == 0 ? static_cast<std::size_t>(width) : done * static_cast<std::size_t>(width) / total;
  std::string line(label);
  if (line.size() < 8) line.resize(8, ' ');
  line += " [";
  line.append(filled, '#');
  line.append(static_cast<std::size_t>(width) - filled, '.');
  line += "] ";
  line += std::to_string(done) + "/" + std::to_string(total);
  if (!unit.empty()) {
    line += ' ';
    line += unit;
  }
  return line;
}

ProgressBar::ProgressBar(std::string label, std::size_t total, std::string unit)
    : label_(std::move(label)),
      unit_(std::move(unit)),
      total_(total),
      enabled_(is_terminal(StandardStream::kError)) {
  update(0);
}

ProgressBar::~ProgressBar() {
  finish();
}

void ProgressBar::update(std::size_t done) {
  // Skips repeats; drawn_ lets the constructor's update(0) through although done_ is already 0.
  if (drawn_ && done == done_) return;
  done_ = done;
  if (!enabled_ || finished_) return;
  drawn_ = true;
  std::fprintf(stderr, "\r%s", render_progress(label_, done_, total_, unit_).c_str());
  std::fflush(stderr);
}

void ProgressBar::finish() {
  // An explicit finish() followed by the destructor ends the line once.
  if (finished_) return;
  finished_ = true;
  if (enabled_) std::fputc('\n', stderr);
}

}  // namespace tqtool
