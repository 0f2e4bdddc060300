/*
 * Turns a frontier certificate into checksummed text and reads it back. Writing builds one string,
 * hashes it and adds the sum as the last line. Parsing checks that sum over the raw bytes first,
 * then walks the lines in step with a line counter that its refusals quote. read_certificate puts
 * the path in front of those refusals.
 */
#include "io/frontier_certificate_file.hpp"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "frontier/frontier_limits.hpp"
#include "io/checkpoint.hpp"
#include "io/whole_file.hpp"

namespace vpscan {

namespace {

constexpr const char* header = "vpscan frontier certificate 1";

// %a writes the binary value without rounding, so double_of gets the same value back: 0.5 becomes
// 0x1p-1, infinity becomes inf.
std::string exact(double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", x);
  return buffer;
}

std::uint64_t checksum_of(const std::string& text) {
  return fnv1a_64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The double of a whole word in %a (or decimal) form; empty when the word is not one.
std::optional<double> double_of(const std::string& word) {
  // strtod consumes nothing from an empty word, which the whole-word test below would then take
  // for a valid 0.
  if (word.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double x = std::strtod(word.c_str(), &end);
  if (end != word.c_str() + word.size() || std::isnan(x)) return std::nullopt;
  return x;
}

std::optional<std::uint64_t> count_of_word(const std::string& word) {
  // 19 digits at most: 9999999999999999999 is still below 2^64, so stoull cannot overflow. The
  // digit test also keeps out signs, which stoull would accept.
  if (word.empty() || word.size() > 19 || word.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoull(word);
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

std::string certificate_text(const frontier_certificate& c) {
  std::string text = std::string(header) + "\n";
  text += "settings " + std::to_string(c.slots) + " " + exact(c.vp_low) + " " + exact(c.vp_high) + " " +
          (c.crossed ? "crossed" : "direct") + "\n";
  for (const certificate_slot& k : c.slot_claims) {
    text += "slot " + std::to_string(k.slot) + " " + exact(k.lower) + " " + std::to_string(k.cover.size()) + "\n";
    for (const cover_box& b : k.cover) {
      for (const interval& side : b.box.side) text += exact(side.lo) + " " + exact(side.hi) + " ";
      text += exact(b.lambda) + "\n";
    }
  }
  // The sum is taken before its own line is added, over the same bytes that parse_certificate
  // hashes as substr(0, last).
  char sum[32];
  std::snprintf(sum, sizeof sum, "%016" PRIx64, checksum_of(text));
  return text + "checksum " + sum + "\n";
}

checked<frontier_certificate> parse_certificate(const std::string& text) {
  const std::size_t last = text.rfind("checksum ", text.empty() ? 0 : text.size() - 1);
  // The last occurrence counts, and it has to begin a line: at offset 0 or just after a newline.
  if (last == std::string::npos || (last > 0 && text[last - 1] != '\n')) return failure{"truncated (no checksum line)"};
  char sum[32];
  std::snprintf(sum, sizeof sum, "%016" PRIx64, checksum_of(text.substr(0, last)));
  // The whole tail is compared, so a missing final newline or anything after the sum is refused
  // too.
  if (text.substr(last) != std::string("checksum ") + sum + "\n") return failure{"damaged (checksum mismatch)"};
  std::istringstream in(text.substr(0, last));
  std::string line;
  std::size_t number = 1;
  const auto refused = [&](const std::string& what) { return failure{"line " + std::to_string(number) + ": " + what}; };
  if (!std::getline(in, line) || line != header) return refused("not a frontier certificate of version 1");
  frontier_certificate c;
  ++number;
  std::getline(in, line);
  std::vector<std::string> w = words_of(line);
  if (w.size() != 5 || w[0] != "settings") return refused("not a settings line");
  const auto slots = count_of_word(w[1]);
  const auto low = double_of(w[2]), high = double_of(w[3]);
  // double_of lets infinities through, so both ends of the window are tested for them here.
  if (!slots || *slots < min_frontier_slots || *slots > max_frontier_slots || !low || !high || !(*low < *high) ||
      !std::isfinite(*low) || !std::isfinite(*high) || (w[4] != "direct" && w[4] != "crossed")) {
    return refused("settings out of range");
  }
  c.slots = static_cast<std::size_t>(*slots);
  c.vp_low = *low, c.vp_high = *high;
  c.crossed = w[4] == "crossed";
  while (++number, std::getline(in, line)) {
    w = words_of(line);
    const auto k = w.size() == 4 && w[0] == "slot" ? count_of_word(w[1]) : std::nullopt;
    const auto lower = w.size() == 4 ? double_of(w[2]) : std::nullopt;
    const auto n = w.size() == 4 ? count_of_word(w[3]) : std::nullopt;
    // L may be infinite here, unlike the numbers of a box.
    if (!k || !lower || !n) return refused("not a slot line");
    certificate_slot claim{static_cast<std::size_t>(*k), *lower, {}};
    for (std::uint64_t j = 0; j < *n; ++j) {
      ++number;
      if (!std::getline(in, line)) return refused("missing box");
      w = words_of(line);
      if (w.size() != 9) return refused("not a box");
      std::optional<double> x[9];
      for (std::size_t i = 0; i < 9; ++i) {
        x[i] = double_of(w[i]);
        if (!x[i] || !std::isfinite(*x[i])) return refused("not a box");
      }
      cover_box b;
      // Words 0 and 1 are side 0, words 6 and 7 are side 3, and word 8 is lambda.
      for (std::size_t i = 0; i < 4; ++i) b.box.side[i] = {*x[2 * i], *x[2 * i + 1]};
      b.lambda = *x[8];
      claim.cover.push_back(b);
    }
    c.slot_claims.push_back(std::move(claim));
  }
  return c;
}

checked<frontier_certificate> read_certificate(const std::string& path) {
  checked<std::vector<unsigned char>> bytes = read_whole_file(path);
  if (!bytes.ok()) return failure{bytes.error()};
  checked<frontier_certificate> c = parse_certificate(std::string(bytes->begin(), bytes->end()));
  if (!c.ok()) return failure{path + ": " + c.error()};
  return c;
}

}  // namespace vpscan
