#include "contracts/json/DuvranJson.h"

#include <gtest/gtest.h>

#include "contracts/grammars/DurationGrammar.h"
#include "contracts/json/JsonConverters.h"
#include "contracts/records/OriginRef.h"
#include "platform/time/Iso8601.h"

namespace duvran::contracts {
namespace test_records {

// A record of one member, so each value binding is seen on its own.
template <class T>
struct One {
    T v{};
    friend bool operator==(const One&, const One&) = default;
    BOOST_DESCRIBE_CLASS(One, (), (v), (), ())
};

enum class DesiredState : std::int32_t { unknown = 0, started = 1, stopped = 2 };
BOOST_DESCRIBE_ENUM(DesiredState, unknown, started, stopped)

struct Defaults {
    std::int32_t count = 0;
    bool startOffline = true;
    std::optional<std::string> runtime = "camel-main";
    std::optional<std::string> namespace_;
    std::optional<std::vector<std::optional<std::string>>> labels;
    DesiredState state = DesiredState::stopped;
    std::optional<OriginRef> origin;
    friend bool operator==(const Defaults&, const Defaults&) = default;
};
BOOST_DESCRIBE_STRUCT(Defaults, (), (count, startOffline, runtime, namespace_, labels, state, origin))

struct Marked {
    std::optional<std::string> consumer;
    std::optional<std::string> address;
    std::optional<DateTimeOffset> lockedUntil;
    std::optional<bool> telemetry;
    friend bool operator==(const Marked&, const Marked&) = default;
};
BOOST_DESCRIBE_STRUCT(Marked, (), (consumer, address, lockedUntil, telemetry))

struct WrongConverter {
    std::optional<std::string> telemetry;
};
BOOST_DESCRIBE_STRUCT(WrongConverter, (), (telemetry))

}  // namespace test_records

template <>
struct JsonMarkings<test_records::Marked> {
    static constexpr std::string_view mustAppear[] = {"address"};
    static constexpr std::string_view writeNull[] = {"lockedUntil"};
    static constexpr std::string_view ignored[] = {"stored"};
    static constexpr JsonOwnConverter converters[] = {{"telemetry", &OnOffConverter}};
};

template <>
struct JsonMarkings<test_records::WrongConverter> {
    static constexpr JsonOwnConverter converters[] = {{"telemetry", &OnOffConverter}};
};

namespace {

using test_records::DesiredState;
using test_records::One;

constexpr const char* kRefused = nullptr;

struct Case {
    const char* json;     // the value of member "v"
    const char* written;  // the record written back with Strict, or kRefused
};

// Reads {"v": json} leniently, writes it back strictly.
template <class T>
void Check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        std::string text = std::string(R"({"v":)") + c.json + "}";
        SCOPED_TRACE(text);
        if (c.written == kRefused) {
            EXPECT_THROW(DuvranJson::Read<One<T>>(text, DuvranJson::Lenient), json::JsonError);
            EXPECT_THROW(DuvranJson::Read<One<T>>(text, DuvranJson::Strict), json::JsonError);
        } else {
            EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<One<T>>(text, DuvranJson::Lenient), DuvranJson::Strict),
                      c.written);
        }
    }
}

template <class T>
std::string ReadFailure(const std::string& text) {
    try {
        DuvranJson::Read<T>(text, DuvranJson::Lenient);
    } catch (const json::JsonError& error) {
        return error.what();
    }
    return "(read)";
}

TEST(DuvranJsonTest, Integers) {
    Check<std::int32_t>({
        {R"("42")", R"({"v":42})"},
        {"-7", R"({"v":-7})"},
        {"2147483647", R"({"v":2147483647})"},
        {"7.0", kRefused},
        {R"("7.0")", kRefused},
        {"1e2", kRefused},
        {"2147483648", kRefused},
        {R"(" 7")", kRefused},
        {"true", kRefused},
        {"null", kRefused},
    });
    Check<std::optional<std::int32_t>>({
        {"null", "{}"},
        {"0", R"({"v":0})"},
    });
    Check<std::int64_t>({
        {"2147483648", R"({"v":2147483648})"},
        {"9007199254740993", R"({"v":9007199254740993})"},
        {R"("-9223372036854775808")", R"({"v":-9223372036854775808})"},
        {"9223372036854775808", kRefused},
    });
    Check<std::uint64_t>({
        {"18446744073709551615", R"({"v":18446744073709551615})"},
        {"-1", kRefused},
    });
}

TEST(DuvranJsonTest, DoublesBooleansAndTexts) {
    Check<double>({
        {"1", R"({"v":1})"},
        {"1.0", R"({"v":1})"},
        {"0.1", R"({"v":0.1})"},
        {"1e20", R"({"v":1E+20})"},
        {"1e-5", R"({"v":1E-05})"},
        {R"("2.5")", R"({"v":2.5})"},
        {"1e400", kRefused},
        {R"("NaN")", kRefused},
        {R"("Infinity")", kRefused},
    });
    Check<bool>({
        {"true", R"({"v":true})"},
        {"false", R"({"v":false})"},
        {R"("true")", kRefused},
        {"null", kRefused},
    });
    Check<std::optional<std::string>>({
        {R"("")", R"({"v":""})"},
        {"null", "{}"},
        {"1", kRefused},
    });
}

TEST(DuvranJsonTest, DateTimes) {
    Check<DateTimeOffset>({
        {R"("2024-05-01T10:15:00+00:00")", R"({"v":"2024-05-01T10:15:00+00:00"})"},
        {R"("2024-05-01T10:15Z")", R"({"v":"2024-05-01T10:15:00+00:00"})"},
        {R"("2024-05-01T10:15:00.2500000+02:00")", R"({"v":"2024-05-01T10:15:00.25+02:00"})"},
        {R"("2024-05-01T10:15:00.123456789-05")", R"({"v":"2024-05-01T10:15:00.1234567-05:00"})"},
        // Tests run with TZ=UTC: a text without offset is local time.
        {R"("2024-05-01")", R"({"v":"2024-05-01T00:00:00+00:00"})"},
        {R"("2024-05-01T10:15:30")", R"({"v":"2024-05-01T10:15:30+00:00"})"},
        {R"("2024-02-30")", kRefused},
        {R"("2024-05-01T24:00")", kRefused},
        {R"("2024-05-01T10:15+14:30")", kRefused},
        {R"("2024-05-01 10:15")", kRefused},
        {R"("2024-05-01T10:15:00.12345678901234567Z")", kRefused},
        {R"("0001-01-01T00:00:00+01:00")", kRefused},
        {"null", kRefused},
    });
    Check<std::optional<DateTimeOffset>>({{"null", "{}"}});

    DateTimeOffset quarterPast{*ParseIsoMoment("2024-05-01T08:15:00.25Z"), 120};
    EXPECT_EQ(DuvranJson::Write(quarterPast, DuvranJson::Strict), R"("2024-05-01T10:15:00.25+02:00")");
    auto read = DuvranJson::Read<DateTimeOffset>(R"("2024-05-01T10:15Z")", DuvranJson::Lenient);
    EXPECT_EQ(read.offsetMinutes, 0);
    EXPECT_EQ(read.utc, *ParseIsoMoment("2024-05-01T10:15:00Z"));
    // The zero value is the first moment of year 1.
    EXPECT_EQ(DuvranJson::Write(One<DateTimeOffset>{}, DuvranJson::Strict), R"({"v":"0001-01-01T00:00:00+00:00"})");
}

TEST(DuvranJsonTest, BytesAndDurations) {
    EXPECT_EQ(DuvranJson::Write(Bytes{1, 2, 3}, DuvranJson::Strict), R"("AQID")");
    EXPECT_EQ(DuvranJson::Read<Bytes>(R"("AQID")", DuvranJson::Lenient), (Bytes{1, 2, 3}));
    // Base64 text goes out as it is: its '+' is not escaped like a '+' in other texts.
    EXPECT_EQ(DuvranJson::Write(Bytes{0xFB, 0xEF}, DuvranJson::Strict), R"("++8=")");
    Check<Bytes>({{R"("AQI")", kRefused}, {"1", kRefused}});

    Check<Ticks>({
        {R"("90m")", R"({"v":"1h30m"})"},
        {R"("0")", R"({"v":"0s"})"},
    });
    Check<std::optional<Ticks>>({{"null", "{}"}});
    EXPECT_EQ(DuvranJson::Write(std::chrono::duration_cast<Ticks>(std::chrono::minutes(90)), DuvranJson::Strict),
              R"("1h30m")");

    EXPECT_EQ(ReadFailure<One<Ticks>>(R"({"v":90})"), "A duration is written as text, such as 30s or 7d.");
    EXPECT_EQ(ReadFailure<One<Ticks>>(R"({"v":null})"), "A duration is written as text, such as 30s or 7d.");
    EXPECT_EQ(ReadFailure<One<std::optional<Ticks>>>(R"({"v":90})"),
              "A duration is written as text, such as 30s or 7d.");
    try {
        DuvranJson::Read<One<Ticks>>(R"({"v":"90"})", DuvranJson::Lenient);
        FAIL() << "read";
    } catch (const FieldFormatError& error) {
        EXPECT_EQ(std::string(error.what()), DurationGrammar::NotADuration("90"));
        EXPECT_EQ(error.Text(), "90");
        EXPECT_EQ(error.Path(), "$.v");
    }
    EXPECT_THROW(DuvranJson::Write(Ticks(-1), DuvranJson::Strict), std::invalid_argument);
}

TEST(DuvranJsonTest, Enumerations) {
    Check<DesiredState>({
        {R"("started")", R"({"v":"started"})"},
        {R"("Started")", R"({"v":"started"})"},
        {R"(" STARTED ")", R"({"v":"started"})"},
        {R"("1")", R"({"v":"started"})"},
        {"1", R"({"v":"started"})"},
        {"7", R"({"v":7})"},
        {R"("7")", R"({"v":7})"},
        {R"("started,stopped")", R"({"v":3})"},
        {R"("started,")", R"({"v":"started"})"},
        {R"(",started")", kRefused},
        {R"("started,,stopped")", kRefused},
        {R"("start")", kRefused},
        {R"("")", kRefused},
        {"1.0", kRefused},
        {"2147483648", kRefused},
        {"true", kRefused},
        {"null", kRefused},
    });
    Check<std::optional<DesiredState>>({{"null", "{}"}, {R"("stopped")", R"({"v":"stopped"})"}});
}

TEST(DuvranJsonTest, StrictWriteEscapesAndAWriterMayKeepUtf8) {
    One<std::optional<std::string>> text{"\"<a&b'c+d>`\xC3\xA9\xF0\x9F\x98\x80\x01"};
    EXPECT_EQ(DuvranJson::Write(text, DuvranJson::Strict),
              R"({"v":"\u0022\u003Ca\u0026b\u0027c\u002Bd\u003E\u0060\u00E9\uD83D\uDE00\u0001"})");
    json::Writer minimal({.escaping = json::Escaping::Minimal});
    DuvranJson::Write(minimal, text, DuvranJson::Strict);
    EXPECT_EQ(minimal.Text(), "{\"v\":\"\\\"<a&b'c+d>`\xC3\xA9\xF0\x9F\x98\x80\\u0001\"}");
}

TEST(DuvranJsonTest, ListsAndMaps) {
    Check<std::optional<std::vector<std::optional<std::string>>>>({
        {R"([null,"x"])", R"({"v":[null,"x"]})"},
        {"[]", R"({"v":[]})"},
        {"null", "{}"},
        {R"({"a":1})", kRefused},
    });
    Check<std::vector<std::int32_t>>({
        {R"([1,"2"])", R"({"v":[1,2]})"},
        {"[null]", kRefused},
    });
    // A null record element reads as absent and is written back as null, not as a record of its own.
    Check<std::vector<std::optional<OriginRef>>>({
        {R"([null,{}])", R"({"v":[null,{}]})"},
        {"[1]", kRefused},
    });
    Check<std::optional<json::OrderedMap<std::optional<std::string>>>>({
        {R"({"a":null,"b":"x"})", R"({"v":{"a":null,"b":"x"}})"},
        {R"({"a":1})", kRefused},
    });
    Check<std::optional<json::OrderedMap<std::int64_t>>>({
        {R"({"b":1,"a":2})", R"({"v":{"b":1,"a":2}})"},
        {R"({"SomeKey":1})", R"({"v":{"SomeKey":1}})"},
        {R"({"a":1,"a":2})", R"({"v":{"a":2}})"},
        {R"({"a":null})", kRefused},
        {"[1]", kRefused},
    });
    EXPECT_EQ(ReadFailure<One<std::vector<std::int32_t>>>(R"({"v":[1,"x"]})"),
              "The JSON value could not be converted to Int32. Path: $.v[1].");
}

TEST(DuvranJsonTest, RawValues) {
    Check<json::Value>({
        {R"({"a":[1,2.50]})", R"({"v":{"a":[1,2.50]}})"},
        {"null", R"({"v":null})"},
    });
    Check<std::optional<json::Value>>({{"null", "{}"}});
    // A plain raw member the JSON lacked holds nothing and is left out.
    EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<One<json::Value>>("{}", DuvranJson::Lenient), DuvranJson::Strict),
              "{}");
}

TEST(DuvranJsonTest, MissingMembersKeepTheirDefaults) {
    auto read = DuvranJson::Read<test_records::Defaults>("{}", DuvranJson::Lenient);
    EXPECT_EQ(read, test_records::Defaults{});
    EXPECT_TRUE(read.startOffline);
    EXPECT_EQ(read.runtime, "camel-main");
    EXPECT_FALSE(read.labels.has_value());
    EXPECT_EQ(DuvranJson::Write(read, DuvranJson::Strict),
              R"({"count":0,"startOffline":true,"runtime":"camel-main","state":"stopped"})");

    auto given = DuvranJson::Read<test_records::Defaults>(
        R"({"runtime":null,"namespace":"n","labels":[],"startOffline":false,"origin":{}})", DuvranJson::Strict);
    EXPECT_FALSE(given.runtime.has_value());
    EXPECT_EQ(given.namespace_, "n");
    EXPECT_EQ(DuvranJson::Write(given, DuvranJson::Strict),
              R"({"count":0,"startOffline":false,"namespace":"n","labels":[],"state":"stopped","origin":{}})");
}

TEST(DuvranJsonTest, RecordsReadFromObjectsOrNull) {
    EXPECT_FALSE(DuvranJson::Read<std::optional<OriginRef>>("null", DuvranJson::Lenient).has_value());
    EXPECT_EQ(DuvranJson::Write(std::optional<OriginRef>{}, DuvranJson::Lenient), "null");
    for (const char* text : {"null", "[]", R"("x")", "1"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DuvranJson::Read<OriginRef>(text, DuvranJson::Lenient), json::JsonError);
    }
    EXPECT_EQ(ReadFailure<OriginRef>("[]"), "The JSON value could not be converted to OriginRef.");
    EXPECT_EQ(ReadFailure<test_records::Defaults>(R"({"origin":{"ref":1}})"),
              "The JSON value could not be converted to String. Path: $.origin.ref.");
}

TEST(DuvranJsonTest, LaterDuplicateMemberWins) {
    EXPECT_EQ(DuvranJson::Read<One<std::int32_t>>(R"({"v":1,"v":2})", DuvranJson::Strict).v, 2);
    // Under the lenient set two spellings of one member are the same member.
    EXPECT_EQ(DuvranJson::Read<One<std::int32_t>>(R"({"V":1,"v":2})", DuvranJson::Lenient).v, 2);
}

TEST(DuvranJsonTest, Markings) {
    using test_records::Marked;
    EXPECT_EQ(ReadFailure<Marked>(R"({"consumer":"c"})"),
              "The JSON object for Marked lacks the required members 'address'.");
    auto read = DuvranJson::Read<Marked>(R"({"address":null,"stored":"s","telemetry":"on"})", DuvranJson::Strict);
    EXPECT_FALSE(read.address.has_value());
    EXPECT_EQ(read.telemetry, true);
    EXPECT_EQ(DuvranJson::Write(read, DuvranJson::Strict), R"({"lockedUntil":null,"telemetry":true})");
    EXPECT_THROW(DuvranJson::Read<Marked>(R"({"address":null,"Stored":"s"})", DuvranJson::Strict), json::JsonError);
    EXPECT_NO_THROW(DuvranJson::Read<Marked>(R"({"address":null,"Stored":"s"})", DuvranJson::Lenient));

    Check<std::optional<bool>>({{"true", R"({"v":true})"}});
    struct Switch {
        const char* json;
        std::optional<bool> read;
    } switches[] = {{R"("on")", true}, {R"("off")", false}, {"true", true}, {"false", false}, {"null", std::nullopt}};
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.json);
        auto marked = DuvranJson::Read<Marked>(std::string(R"({"address":"a","telemetry":)") + s.json + "}",
                                               DuvranJson::Lenient);
        EXPECT_EQ(marked.telemetry, s.read);
    }
    for (const char* refused : {R"("On")", R"("yes")", "1"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(ReadFailure<Marked>(std::string(R"({"address":"a","telemetry":)") + refused + "}"),
                  "A switch is written as on or off.");
    }

    try {
        DuvranJson::Read<test_records::WrongConverter>("{}", DuvranJson::Lenient);
        FAIL() << "read";
    } catch (const std::logic_error& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("The converter 'OnOffConverter' is not compatible with"))
            << error.what();
    }
}

TEST(DuvranJsonTest, RawTextKeepsTheTextItWasReadWith) {
    struct Kept {
        const char* in;
        const char* written;
    } cases[] = {
        {R"({"v": { "a" : 1 ,  "b":[1, 2] } })", R"({"v":{ "a" : 1 ,  "b":[1, 2] }})"},
        {R"({"v":"\u0041"})", R"({"v":"\u0041"})"},
        {R"({"v":1.0E+2})", R"({"v":1.0E+2})"},
        {R"({"v":null})", R"({"v":null})"},
        {R"({"v":{"k":1,"k":2}})", R"({"v":{"k":1,"k":2}})"},
        {R"({"v":{"x":"]"},"v":[ true ]})", R"({"v":[ true ]})"},
    };
    for (const Kept& c : cases) {
        SCOPED_TRACE(c.in);
        for (JsonOptions set : {DuvranJson::Strict, DuvranJson::Lenient}) {
            EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<One<json::RawText>>(c.in, set), set), c.written);
        }
    }
    // Each element of a list keeps its own text.
    EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<std::vector<std::optional<One<json::RawText>>>>(
                                    R"([{"v": 1 },{"V":[ 2 ]}])", DuvranJson::Lenient),
                                DuvranJson::Strict),
              R"([{"v":1},{"v":[ 2 ]}])");
    // Read from a value tree, whose text is gone, the value's tokens stand in.
    EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<One<json::RawText>>(json::Parse(R"({"v": { "a" : 1 } })"),
                                                                     DuvranJson::Strict),
                                DuvranJson::Strict),
              R"({"v":{"a":1}})");
    // A text built in code is written as it was given.
    One<json::RawText> built{*json::RawText::Parse(" [1,  2] ")};
    EXPECT_EQ(DuvranJson::Write(built, DuvranJson::Strict), R"({"v":[1,  2]})");
}

TEST(DuvranJsonTest, RawTextThatHoldsNothingIsNeverLeftOut) {
    json::Writer writer;
    json::RawText nothing;
    EXPECT_THROW(RawJsonConverter.write(writer, &nothing, DuvranJson::Strict), json::JsonError);
    EXPECT_THROW(DuvranJson::Write(DuvranJson::Read<One<json::RawText>>("{}", DuvranJson::Lenient),
                                   DuvranJson::Strict),
                 json::JsonError);
}

}  // namespace
}  // namespace duvran::contracts
