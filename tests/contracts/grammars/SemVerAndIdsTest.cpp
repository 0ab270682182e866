#include <gtest/gtest.h>

#include <set>

#include "contracts/grammars/Digests.h"
#include "contracts/grammars/DuvranVersion.h"
#include "contracts/grammars/SemVer.h"
#include "contracts/grammars/Ulid.h"
#include "platform/time/Iso8601.h"

namespace duvran::contracts {
namespace {

SemVer V(std::string_view text) {
    auto v = SemVer::TryParse(text);
    EXPECT_TRUE(v) << text;
    return v.value_or(*SemVer::TryParse("0.0.0"));
}

TEST(SemVer, Parse) {
    for (const char* ok : {"1.2.3", "0.0.0", "1.2.3-alpha.1", "1.2.3-0.3.7", "1.0.0-x-y-z.--", "1.2.3+build.5",
                           "1.2.3-rc.1+sha.abc", "1.2.3\n"}) {
        EXPECT_TRUE(SemVer::TryParse(ok)) << ok;
    }
    for (const char* bad : {"01.2.3", "1.2", "v1.2.3", "1.2.3-01", "1.2.3-", "1.2.3+", "2147483648.0.0", "",
                            "1.2.3\n\n", "\xD9\xA1.2.3"}) {
        EXPECT_FALSE(SemVer::TryParse(bad)) << bad;
    }
    auto v = V("1.2.3-rc.1+sha.abc");
    EXPECT_EQ(v.Major(), 1);
    EXPECT_EQ(v.PreRelease(), (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(v.Build(), "sha.abc");
    EXPECT_EQ(V("1.2.3\n").Text(), "1.2.3\n");
}

TEST(SemVer, Precedence) {
    const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        SCOPED_TRACE(ordered[i]);
        EXPECT_LT(V(ordered[i]).CompareTo(V(ordered[i + 1])), 0);
        EXPECT_GT(V(ordered[i + 1]).CompareTo(V(ordered[i])), 0);
    }
    EXPECT_LT(V("1.0.0-2").CompareTo(V("1.0.0-10")), 0);
    EXPECT_LT(V("1.0.0-a10").CompareTo(V("1.0.0-a2")), 0);
    EXPECT_LT(V("1.9.0").CompareTo(V("1.10.0")), 0);
    EXPECT_EQ(V("1.0.0+a"), V("1.0.0+b"));
    EXPECT_EQ(V("1.0.0+a").Hash(), V("1.0.0+b").Hash());
    EXPECT_GT(V("0.0.1").CompareTo(nullptr), 0);
}

TEST(SemVer, Latest) {
    EXPECT_EQ(SemVer::Latest({V("1.0.0"), V("2.0.0-rc.1"), V("1.5.0")})->Text(), "1.5.0");
    EXPECT_EQ(SemVer::Latest({V("2.0.0+a"), V("2.0.0+b")})->Text(), "2.0.0+a");
    EXPECT_FALSE(SemVer::Latest({V("1.0.0-a"), V("2.0.0-b")}));
    EXPECT_FALSE(SemVer::Latest({}));
}

TEST(Ulid, IsOneAndNew) {
    struct Case {
        std::string text;
        bool isOne;
    } cases[] = {
        {"7zzzzzzzzzzzzzzzzzzzzzzzzz", true},  {"8zzzzzzzzzzzzzzzzzzzzzzzzz", false},
        {"01J9ZQ3M5K7V8W2X4Y6Z8A0B1C", false}, {"01j9zq3m5k7v8w2x4y6z8a0b1", false},
        {"01j9zq3m5k7v8w2x4y6z8a0b1cc", false}, {"01j9zq3m5k7v8w2x4y6z8a0b1u", false},
        {"01j9zq3m5k7v8w2x4y6z8a0b1l", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Ulid::IsOne(c.text), c.isOne) << c.text;

    std::string a = Ulid::New();
    std::string b = Ulid::New();
    EXPECT_EQ(a.size(), 26u);
    EXPECT_TRUE(Ulid::IsOne(a));
    EXPECT_NE(a, b);
    EXPECT_LE(a.substr(0, 10), b.substr(0, 10));
    EXPECT_TRUE(Base32Crockford::IsEncoded(""));
}

TEST(Ulid, LaysOutTimeThenRandomBits) {
    std::array<unsigned char, 10> zeros{};
    std::array<unsigned char, 10> ones;
    ones.fill(0xFF);
    EXPECT_EQ(Ulid::Make(Moment(Ticks(0)), zeros), "00000000000000000000000000");
    EXPECT_EQ(Ulid::Make(Moment(Ticks(0)), ones), "0000000000zzzzzzzzzzzzzzzz");
    // 2^48 - 1 milliseconds fills the 48 time bits: the first digit is 7.
    Moment last(Ticks(((1LL << 48) - 1) * kTicksPerMillisecond));
    EXPECT_EQ(Ulid::Make(last, ones), "7zzzzzzzzzzzzzzzzzzzzzzzzz");
    EXPECT_EQ(Ulid::Make(Moment(Ticks(1469918176385LL * kTicksPerMillisecond)), zeros).substr(0, 10), "01aryz6s41");
}

TEST(Digests, EmptyInputAndText) {
    const std::string empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    EXPECT_EQ(Sha256Digest::DigestOf(""), "sha256:" + empty);
    EXPECT_EQ(SecretHash::Sha256Hex(""), empty);
    EXPECT_EQ(SecretHash::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(DuvranVersion, BuildTime) {
    EXPECT_FALSE(DuvranVersion::Version().empty());
    EXPECT_TRUE(DuvranVersion::BuildTime());
    EXPECT_EQ(DuvranVersion::BuildTimeIn("2026-12-15T10:00:00"), ParseIsoMoment("2026-12-15T10:00:00Z"));
    EXPECT_EQ(FormatIsoMoment(*DuvranVersion::BuildTimeIn("2026-12-15T12:00:00+02:00")), "2026-12-15T10:00:00Z");
    EXPECT_FALSE(DuvranVersion::BuildTimeIn("soon"));
    EXPECT_FALSE(DuvranVersion::BuildTimeIn(""));
    EXPECT_FALSE(DuvranVersion::BuildTimeIn("2026-02-30"));
}

}  // namespace
}  // namespace duvran::contracts
