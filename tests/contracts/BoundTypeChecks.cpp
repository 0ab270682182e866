// The checks of the bound type lists (BoundTypes.h), compiled once for every listed type.
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/BoundTypes.h"
#include "platform/json/Parser.h"
#include "platform/json/RawText.h"
#include "platform/json/Writer.h"

namespace duvran::contracts {

namespace {

// One value of an erased type, built in code (or by `construct`) and destroyed with it.
class Held {
  public:
    // `construct` replaces the type's own maker, which is how a list of two elements gets built;
    // left null, the value is the type's T{}. The storage comes from the aligned operator new, so
    // each release has to name the same alignment.
    explicit Held(const ErasedType& type, void (*construct)(void*) = nullptr)
        : type_(type), at_(::operator new(type.size, std::align_val_t(type.align))) {
        // A constructor that throws gets no destructor call, so the raw storage has to be released
        // here before the exception goes on. There is no value to destroy at that point.
        try {
            (construct != nullptr ? construct : type.construct)(at_);
        } catch (...) {
            ::operator delete(at_, std::align_val_t(type_.align));
            throw;
        }
    }
    // A copy would hold the same address, and the value would be destroyed and its storage
    // released twice.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        // The value goes first and its storage second, since the erased destructor runs on memory
        // that must still be there.
        type_.destroy(at_);
        ::operator delete(at_, std::align_val_t(type_.align));
    }

    void* At() const { return at_; }
    // Both sides must hold the same listed type: the erased comparison casts both addresses to the
    // type of the left one.
    bool operator==(const Held& other) const { return type_.equal(at_, other.at_); }
    // What the value writes as, for messages.
    std::string Shown() const {
        // Some types cannot be written as built in code, because a member that has to be written
        // holds nothing yet. The message then carries the reason instead of a second exception
        // hiding the failed comparison.
        try {
            return Write(DuvranJson::Lenient);
        } catch (const json::JsonError& error) {
            return std::string("(unwritable: ") + error.what() + ")";
        }
    }
    std::string Write(JsonOptions options) const {
        json::Writer writer;
        type_.binding->write(writer, at_, options);
        return writer.Take();
    }
    // A binding without an `absent` function has no absent form, so its values count as present.
    bool Absent() const { return type_.binding->absent != nullptr && type_.binding->absent(at_); }

  private:
    // Kept by reference, so the description must outlive the value. The checks pass descriptions
    // held inside the kept cases.
    const ErasedType& type_;
    void* at_;
};

// As DuvranJson::Read reads a text into T: the value built in code, then read over in place.
std::unique_ptr<Held> Read(const ErasedType& type, std::string_view text, JsonOptions options) {
    // The unique_ptr owns the value before anything can fail, so a refused text still destroys it
    // on the way out.
    auto held = std::make_unique<Held>(type);
    json::Value value = json::Parse(text);
    // The source refers to both the text and the parsed value, and `options` points to the source,
    // so these locals must last until the binding's read returns. `options` is the caller's copy,
    // which leaves the shared Lenient and Strict sets unchanged.
    const json::ParsedSource source(text, value);
    options.source = &source;
    type.binding->read(value, held->At(), options);
    return held;
}

std::string Write(const ErasedType& type, void (*construct)(void*), JsonOptions options) {
    return Held(type, construct).Write(options);
}

// For enumerations alone: the bytes are copied out as a 32-bit number without knowing the type.
// EnumCase asserts at compile time that the sizes agree.
std::int32_t NumberOf(const Held& held) {
    std::int32_t number = 0;
    std::memcpy(&number, held.At(), sizeof number);
    return number;
}

// One registered test. googletest makes it through the factory given to RegisterTest and deletes
// it after the run, so it refers to its case and does not own it.
class BoundCheck : public ::testing::Test {
  public:
    BoundCheck(const BoundCase& bound, void (*check)(const BoundCase&)) : bound_(bound), check_(check) {}
    void TestBody() override { check_(bound_); }

  private:
    const BoundCase& bound_;
    void (*check_)(const BoundCase&);
};

// The cases live as long as the tests: registered tests refer to them.
std::vector<std::unique_ptr<BoundCase>>& Kept() {
    // The lists register while namespace-scope constants of other source files are being
    // initialized, so the vector is made on first use. It holds pointers because growing it would
    // otherwise move the cases away from the references the tests hold.
    static std::vector<std::unique_ptr<BoundCase>> cases;
    return cases;
}

struct NamedCheck {
    const char* name;
    void (*check)(const BoundCase&);
};

// Returns true so that a list macro can initialize a constant with the call, which is what makes
// it run before main.
bool Register(const char* area, const char* suite, std::vector<BoundCase> cases,
              std::initializer_list<NamedCheck> checks) {
    // The position in the list becomes the last part of the suite name: the fourth record of area
    // Core gets "Core/BoundType/3". Inserting a type in the middle of a list therefore renames the
    // suites after it.
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const BoundCase& bound = *Kept().emplace_back(std::make_unique<BoundCase>(std::move(cases[index])));
        const std::string suiteName = std::string(area) + "/" + suite + "/" + std::to_string(index);
        // The factory copies the function pointer out of `each`, because the initializer list is
        // gone when the tests run, while the case it takes by reference is kept.
        for (const NamedCheck& each : checks) {
            ::testing::RegisterTest(
                suiteName.c_str(), each.name, bound.typeParam.c_str(), nullptr, __FILE__, __LINE__,
                [&bound, check = each.check]() -> ::testing::Test* { return new BoundCheck(bound, check); });
        }
    }
    return true;
}

void EmptyObjectReadsLenientlyAndWritesStrictly(const BoundCase& bound) {
    const ErasedType& type = bound.type;
    // A type with a member that must appear cannot come from {}, even leniently, so what remains
    // to check is whether the value built in code can be written.
    if (bound.mustAppear) {
        EXPECT_THROW(Read(type, "{}", DuvranJson::Lenient), json::JsonError);
        if (bound.alwaysWritten) {
            EXPECT_THROW(Write(type, nullptr, DuvranJson::Strict), json::JsonError);
        } else {
            EXPECT_NO_THROW(Write(type, nullptr, DuvranJson::Strict));
        }
        return;
    }
    const auto value = Read(type, "{}", DuvranJson::Lenient);
    // Types marked absentWhenMissing differ from T{} after reading {}, so they skip this
    // comparison but still go through the round trip below.
    if (!bound.absentWhenMissing) {
        const Held built(type);
        EXPECT_TRUE(*value == built) << value->Shown() << "\n  built in code: " << built.Shown();
    }
    if (bound.alwaysWritten) {
        EXPECT_THROW(value->Write(DuvranJson::Strict), json::JsonError);
        return;
    }
    // What strict writing produces must be accepted by strict reading and give an equal value, so
    // members left absent by {} have to stay absent through the text.
    const std::string written = value->Write(DuvranJson::Strict);
    EXPECT_TRUE(*Read(type, written, DuvranJson::Strict) == *value) << written;
}

void UnknownMemberRefusedStrictlyKeptLenientlyWhereThereIsExtra(const BoundCase& bound) {
    constexpr std::string_view unknown = R"({"zzUnknown":1})";
    EXPECT_THROW(Read(bound.type, unknown, DuvranJson::Strict), json::JsonError);
    // The lenient half needs a value that can be read from a text without its required members and
    // then written, which these two markings rule out.
    if (!bound.mustAppear && !bound.alwaysWritten) {
        const std::string written =
            Read(bound.type, unknown, DuvranJson::Lenient)->Write(DuvranJson::Lenient);
        // Compared in both directions: a type with `extra` must write the member back, and a type
        // without it must drop it.
        const bool kept = written.find(R"("zzUnknown":1)") != std::string::npos;
        EXPECT_EQ(kept, bound.hasExtra) << written;
    }
}

// An array of records: [] is an empty list, JSON null no list, a null element an absent one that
// writes back as null, each element goes through the record's binding, in order.
void ElementsInOrderThroughTheRecordsBinding(const BoundCase& bound) {
    const ErasedType& list = bound.type;
    // The list built in code is an empty vector, so [] must not turn into a list holding an absent
    // element.
    EXPECT_TRUE(*Read(list, "[]", DuvranJson::Lenient) == Held(list));
    EXPECT_EQ(Write(list, nullptr, DuvranJson::Strict), "[]");
    EXPECT_TRUE(Read(*bound.optional, "null", DuvranJson::Lenient)->Absent());
    EXPECT_EQ(Read(list, "[null]", DuvranJson::Strict)->Write(DuvranJson::Strict), "[null]");
    // The plain list has no absent form, so the null that its optional form accepts one check
    // earlier is an error here.
    EXPECT_THROW(Read(list, "null", DuvranJson::Lenient), json::JsonError);
    EXPECT_THROW(Read(list, "{}", DuvranJson::Lenient), json::JsonError);
    EXPECT_THROW(Read(list, "[{},1]", DuvranJson::Lenient), json::JsonError);
    // The expected list is put together from the element's own text: if one element writes as {},
    // two must write as [{},{}], with no blanks.
    const std::string one = Write(*bound.element, nullptr, DuvranJson::Strict);
    const std::string two = Write(list, bound.constructTwo, DuvranJson::Strict);
    EXPECT_EQ(two, "[" + one + "," + one + "]");
    // Two elements built in code lack the member that must appear, so their text could not be read
    // back.
    if (!bound.mustAppear) {
        EXPECT_TRUE(*Read(list, two, DuvranJson::Strict) == Held(list, bound.constructTwo)) << two;
    }
}

// An enumeration: each member read from its word (in any case, with blanks around it) or its number
// and written as its word; a word no member has, and JSON null, refused unless the form is optional.
void MembersByWordAndNumber(const BoundCase& bound) {
    const ErasedType& type = bound.type;
    for (const auto& [name, value] : bound.members) {
        const std::string word(binding_detail::JsonNameOf(name));
        SCOPED_TRACE(word);
        const std::string number = std::to_string(value);
        Held held(type);
        // Puts the member's number straight into the erased value, the reverse of NumberOf, so
        // writing is tested without relying on reading.
        std::memcpy(held.At(), &value, sizeof value);
        EXPECT_EQ(held.Write(DuvranJson::Strict), "\"" + word + "\"");
        EXPECT_EQ(NumberOf(*Read(type, "\" " + word + " \"", DuvranJson::Strict)), value);
        std::string upper = word;
        // std::toupper is undefined for negative values other than EOF, which a plain char can
        // hold, hence the cast to unsigned char first.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(NumberOf(*Read(type, "\"" + upper + "\"", DuvranJson::Lenient)), value);
        EXPECT_EQ(NumberOf(*Read(type, number, DuvranJson::Strict)), value);
        EXPECT_EQ(NumberOf(*Read(type, "\"" + number + "\"", DuvranJson::Lenient)), value);
    }
    // An unknown word, null and a boolean are refused even under the lenient set, so none of them
    // falls back to a default member.
    EXPECT_THROW(Read(type, R"("zzUnknown")", DuvranJson::Lenient), json::JsonError);
    EXPECT_THROW(Read(type, "null", DuvranJson::Lenient), json::JsonError);
    EXPECT_THROW(Read(type, "true", DuvranJson::Lenient), json::JsonError);
    EXPECT_TRUE(Read(*bound.optional, "null", DuvranJson::Lenient)->Absent());
}

}  // namespace

// Both checks are registered for each case, under one suite per record, so a failure names the
// record's index and the rule it broke.
bool RegisterBoundRecords(const char* area, std::vector<BoundCase> cases) {
    return Register(
        area, "BoundType", std::move(cases),
        {{"EmptyObjectReadsLenientlyAndWritesStrictly", EmptyObjectReadsLenientlyAndWritesStrictly},
         {"UnknownMemberRefusedStrictlyKeptLenientlyWhereThereIsExtra",
          UnknownMemberRefusedStrictlyKeptLenientlyWhereThereIsExtra}});
}

bool RegisterBoundArrays(const char* area, std::vector<BoundCase> cases) {
    return Register(area, "BoundArray", std::move(cases),
                    {{"ElementsInOrderThroughTheRecordsBinding", ElementsInOrderThroughTheRecordsBinding}});
}

bool RegisterBoundEnums(const char* area, std::vector<BoundCase> cases) {
    return Register(area, "BoundEnum", std::move(cases),
                    {{"MembersByWordAndNumber", MembersByWordAndNumber}});
}

}  // namespace duvran::contracts
