/*
 * Finds the candidate that needs the fewest typing edits to match a word and phrases it as a
 * suggestion. nearest_name compares the word with every candidate through edit_distance, and an
 * empty result, meaning nothing was near enough, makes did_you_mean return an empty text that
 * callers can append unconditionally.
 */
#include "input/did_you_mean.h"

#include <algorithm>
#include <vector>

namespace tqtool {
namespace {

// Edits between two words, a swap of neighbouring letters counting as one
// (optimal string alignment distance).
std::size_t edit_distance(std::string_view a, std::string_view b) {
  // One flat table: entry (i, j) is the distance between the first i letters of a and the first j
  // of b, so row and column 0 are the empty prefixes.
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * width);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // The three choices are dropping a letter of a, adding one of b, and replacing or keeping a
      // letter.
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      // A swap counts as one edit: "kye" is 1 from "key", not 2. The bounds keep j - 2 and i - 2
      // from going below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::string nearest_name(std::string_view word, std::span<const std::string_view> names) {
  // Integer division: a word of 5 letters allows 1 edit, one of 9 allows 3.
  const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
  std::string_view best;
  // Starts just past the limit, so a name too far away never replaces the empty result.
  std::size_t best_distance = allowed + 1;
  for (std::string_view name : names) {
    const std::size_t distance = edit_distance(word, name);
    if (distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  return std::string(best);
}

std::string did_you_mean(std::string_view word, std::span<const std::string_view> names) {
  const std::string name = nearest_name(word, names);
  return name.empty() ? std::string() : "; did you mean " + name + "?";
}

}  // namespace tqtool
