/*
 * Formats the steps of the demo as text while they run or as one JSON object at the end. The text
 * renderer prints a step's head in step_started() and completes it in step_finished(), so the two
 * calls must come in pairs; width_ and own_line_ carry the layout from one to the other. The JSON
 * renderer prints only in end(), from the finished DemoResult.
 */
#include "format/demo_report.h"

#include <cstdio>

#include "link/status.h"

namespace tqtool {

// Meant for a failed step; callers here check ok() first, since a successful step without detail
// would also get a failure sentence.
std::string DemoStep::sentence() const {
  return detail.empty() ? failure_sentence(attempt, status) : detail;
}

int DemoResult::failures() const {
  int count = 0;
  for (const DemoStep& step : steps) count += step.ok() ? 0 : 1;
  return count;
}

// A title of up to 30 characters gives a 35-character head, which lines up the outcomes; the
// buffer cuts a head at 63.
std::string demo_step_head(int number, const std::string& title) {
  char head[64];
  std::snprintf(head, sizeof head, "%2d. %-30s ", number, title.c_str());
  return head;
}

std::string demo_step_outcome(const DemoStep& step) {
  if (step.ok()) return "ok" + (step.detail.empty() ? std::string() : "  " + step.detail) + "\n";
  return "FAILED\n    " + step.sentence() + "\n";
}

std::string demo_summary(const DemoResult& result) {
  const int failures = result.failures();
  if (failures == 0) return "\nEvery step worked. `tqtool --help` lists the commands.\n";
  return "\nThe demo ended with " + std::to_string(failures) + " failed step" +
         (failures > 1 ? "s" : "") + ".\n";
}

Json demo_json(const DemoResult& result) {
  Json steps = Json::array();
  for (const DemoStep& step : result.steps) {
    Json entry = Json::object({{"step", step.number}, {"title", step.title}, {"ok", step.ok()}});
    if (step.ok()) {
      entry.set("detail", step.detail);
    } else {
      entry.set("status", step.status);
      entry.set("call", step.attempt.call);
      entry.set("message", step.sentence());
    }
    steps.push(std::move(entry));
  }
  // ok reflects failures alone; a tour that ended early shows as steps_run below steps_planned.
  return Json::object({{"ok", result.failures() == 0},
                       {"port", result.port},
                       {"steps_run", static_cast<int>(result.steps.size())},
                       {"steps_planned", result.planned},
                       {"failures", result.failures()},
                       {"steps", std::move(steps)}});
}

void DemoTextRenderer::begin(const std::string& port) {
  std::printf("tqtool demo: the reader on %s\n\n", port.c_str());
}

void DemoTextRenderer::step_started(int number, const std::string& title, bool own_line) {
  const std::string head = demo_step_head(number, title);
  width_ = static_cast<int>(head.size());
  own_line_ = own_line;
  std::printf("%s%s", head.c_str(), own_line ? "\n" : "");
  // The head may lack a newline, so without the flush it could stay buffered until the step is
  // over.
  std::fflush(stdout);
}

void DemoTextRenderer::step_finished(const DemoStep& step) {
  // The head's line has already ended, so blanks of its width put the outcome in the usual column.
  if (own_line_) std::printf("%*s", width_, "");
  std::printf("%s%s", demo_step_outcome(step).c_str(), step.ok() ? step.note.c_str() : "");
  std::fflush(stdout);
}

void DemoTextRenderer::end(const DemoResult& result) {
  std::printf("%s", demo_summary(result).c_str());
}

void DemoJsonRenderer::end(const DemoResult& result) {
  std::printf("%s\n", demo_json(result).dump().c_str());
}

}  // namespace tqtool
