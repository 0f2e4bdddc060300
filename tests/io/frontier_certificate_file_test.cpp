// The certificate file: exact round trip of every double, and a damaged, truncated or malformed file
// refused with its reason.

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "io/checkpoint.hpp"
#include "io/frontier_certificate_file.hpp"
#include "tests/support/scratch_folder.hpp"

namespace vpscan {

namespace {

frontier_certificate sample() {
  frontier_certificate c;
  c.slots = 2;
  // Neither 0.1 nor 1/3 is exact in binary, so a writer that rounds them to few digits would
  // change their bits.
  c.vp_low = 0.1;
  c.vp_high = 1.0 / 3.0;
  c.crossed = true;
  cover_box b;
  // The sides reach down to 5e-324, the smallest positive double, which is lost if a subnormal is
  // flushed to zero.
  b.box.side = {interval{0.0, 1e-300}, interval{0.1, 0.7}, interval{1.0 / 7.0, 1.0}, interval{0.0, 5e-324}};
  // The one negative number of the sample; the malformed-file test finds this word by its "-0x".
  b.lambda = -0.3;
  c.slot_claims.push_back({0, 0x1.2229b9f64d714p-7, {b, b}});
  // An infinite bound with a single box, written as a line ending in " inf 1", which the
  // malformed-file test searches for.
  c.slot_claims.push_back({1, std::numeric_limits<double>::infinity(), {b}});
  return c;
}

// `body` with the checksum line it should end in.
std::string with_checksum(const std::string& body) {
  char sum[32];
  // Sixteen digits with leading zeros, taken over the body alone and not over the checksum line
  // itself; with the closing null they need 17 of the 32 bytes.
  std::snprintf(sum, sizeof sum, "%016" PRIx64,
                fnv1a_64(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
  return body + "checksum " + sum + "\n";
}

TEST(FrontierCertificateFile, RoundTripsEveryDoubleExactly) {
  const std::string text = certificate_text(sample());
  const checked<frontier_certificate> back = parse_certificate(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(certificate_text(*back), text);
  EXPECT_TRUE(back->crossed);
  // Compared as bits, so even a difference in the last place of 1/3 shows.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(back->vp_high), std::bit_cast<std::uint64_t>(1.0 / 3.0));
  ASSERT_EQ(back->slot_claims.size(), 2u);
  EXPECT_EQ(back->slot_claims[1].lower, std::numeric_limits<double>::infinity());
  EXPECT_EQ(back->slot_claims[0].cover[1].box.side[3].hi, 5e-324);
}

TEST(FrontierCertificateFile, RefusesDamagedTruncatedAndMalformedFiles) {
  const std::string good = certificate_text(sample());
  const std::string body = good.substr(0, good.rfind("checksum "));
  std::string flipped = good;
  // The middle of the body is hit, so the checksum line stays readable and the file is refused for
  // a mismatch rather than as truncated.
  flipped[body.size() / 2] ^= 1;
  // The last slot line claims one box more than the file holds; a box word loses its hex prefix.
  const std::size_t claim = body.find(" inf 1\n");
  // The searched text is seven characters long, newline included, so the rest resumes at the box
  // line: one box follows where two are claimed.
  const std::string count_high = body.substr(0, claim) + " inf 2\n" + body.substr(claim + 7);
  const std::size_t word = body.find("-0x");
  // The minus sign is replaced by an x, so the word for -0.3 begins "x0x" and no longer reads as a
  // number.
  const std::string box_word = body.substr(0, word) + "x" + body.substr(word + 1);
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"empty", "", "truncated (no checksum line)"},
      {"cut short", good.substr(0, good.size() / 2), "truncated (no checksum line)"},
      {"one byte flipped", flipped, "damaged (checksum mismatch)"},
      {"other version", with_checksum("vpscan frontier certificate 2\n" + body.substr(body.find('\n') + 1)),
       "line 1: not a frontier certificate of version 1"},
      {"no slots", with_checksum("vpscan frontier certificate 1\nsettings 0 0x0p+0 0x1p+0 direct\n"),
       "line 2: settings out of range"},
      {"a reversed window", with_checksum("vpscan frontier certificate 1\nsettings 3 0x1p+0 0x0p+0 direct\n"),
       "line 2: settings out of range"},
      {"a box too few", with_checksum(count_high), "missing box"},
      {"a box with a word not a number", with_checksum(box_word), "not a box"},
  };
  for (const auto& c : cases) {
    const checked<frontier_certificate> read = parse_certificate(c.text);
    ASSERT_FALSE(read.ok()) << c.name;
    // Searched for rather than compared whole, since the error may say more around the reason,
    // such as a line number.
    EXPECT_NE(read.error().find(c.reason), std::string::npos) << c.name << ": " << read.error();
  }
}

TEST(FrontierCertificateFile, ReadsAFileAndNamesTheFileItRefuses) {
  const scratch_folder folder;
  const auto path = folder.path() / "c.txt";
  write_file(path, certificate_text(sample()));
  EXPECT_TRUE(read_certificate(path.string()).ok());
  write_file(path, "nonsense\n");
  const checked<frontier_certificate> bad = read_certificate(path.string());
  ASSERT_FALSE(bad.ok());
  // The reader puts the path in front of the reason that the parser gives for the text.
  EXPECT_EQ(bad.error(), path.string() + ": truncated (no checksum line)");
  EXPECT_FALSE(read_certificate((folder.path() / "absent").string()).ok());
}

}  // namespace

}  // namespace vpscan
