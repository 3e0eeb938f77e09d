// A progress bar on standard error for the long operations (dump, restore,
// whole-image transfers, large EEPROM transfers). It draws only when
// standard error is a terminal, so scripts and logs never see it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tqtool {

// One line of the bar: "dump     [#########.........]  32/64 blocks".
std::string render_progress(std::string_view label, std::size_t done, std::size_t total,
                            std::string_view unit, int width = 30);

class ProgressBar {
 public:
  ProgressBar(std::string label, std::size_t total, std::string unit);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(std::size_t done);
  // Draws the last state and ends the line; the destructor does it too.
  void finish();

 private:
  std::string label_;
  std::string unit_;
  std::size_t total_;
  std::size_t done_ = 0;
  bool enabled_;
  bool drawn_ = false;
  bool finished_ = false;
};

}  // namespace tqtool
