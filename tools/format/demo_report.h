// What `tqtool demo` did, step by step, and its two renderers: text, drawn
// as each step ends so a person sees the tour go, and one JSON object at the
// end.
#pragma once

#include <string>
#include <vector>

#include "format/json_value.h"
#include "messages/status_text.h"

namespace tqtool {

struct DemoStep {
  int number = 0;
  std::string title;
  int status = 0;      // 0: the step worked
  Attempt attempt;     // what failed, when it failed
  std::string detail;  // what it shows after "ok"; for a failure, a sentence of its own
  std::string note;    // lines shown under the step (the dump's first sectors)

  bool ok() const { return status == 0; }
  // The failure as a sentence: the step's own, or the status's.
  std::string sentence() const;
};

struct DemoResult {
  std::string port;
  std::vector<DemoStep> steps;  // the steps that ran, in order
  int planned = 0;              // the steps the tour has
  int failures() const;
};

class DemoRenderer {
 public:
  virtual ~DemoRenderer() = default;
  virtual void begin(const std::string& port) = 0;
  // A step is about to run; `own_line` when it draws a progress bar.
  virtual void step_started(int number, const std::string& title, bool own_line) = 0;
  virtual void step_finished(const DemoStep& step) = 0;
  virtual void end(const DemoResult& result) = 0;
};

// Text on standard output, a line per step as it ends.
class DemoTextRenderer : public DemoRenderer {
 public:
  void begin(const std::string& port) override;
  void step_started(int number, const std::string& title, bool own_line) override;
  void step_finished(const DemoStep& step) override;
  void end(const DemoResult& result) override;

 private:
  int width_ = 0;
  bool own_line_ = false;
};

// One JSON object on standard output at the end.
class DemoJsonRenderer : public DemoRenderer {
 public:
  void begin(const std::string&) override {}
  void step_started(int, const std::string&, bool) override {}
  void step_finished(const DemoStep&) override {}
  void end(const DemoResult& result) override;
};

// The texts the renderers print, for the renderers and their tests.
std::string demo_step_head(int number, const std::string& title);
std::string demo_step_outcome(const DemoStep& step);
std::string demo_summary(const DemoResult& result);
Json demo_json(const DemoResult& result);

}  // namespace tqtool
