// The corpus helper of the tests (tests/support/Corpus.h): a test that needs the corpus fails, naming
// where it looked, when the corpus isn't there; it never skips.
#include "support/Corpus.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace duvran::testing {
namespace {

// DUVRAN_CORPUS_DIR set for the life of the object, then put back.
class CorpusAt {
  public:
    explicit CorpusAt(const std::string& folder) {
        if (const char* set = std::getenv(kName)) before_ = set;
        ::setenv(kName, folder.c_str(), 1);
    }
    ~CorpusAt() {
        if (before_) {
            ::setenv(kName, before_->c_str(), 1);
        } else {
            ::unsetenv(kName);
        }
    }
    CorpusAt(const CorpusAt&) = delete;
    CorpusAt& operator=(const CorpusAt&) = delete;

  private:
    static constexpr const char* kName = "DUVRAN_CORPUS_DIR";
    std::optional<std::string> before_;
};

TEST(Corpus, AnEmptyCorpusFolderFailsTheTestThatNeedsItNamingTheFolder) {
    TempDir empty;
    CorpusAt corpus(empty.Path());
    EXPECT_EQ(CorpusDir(), empty.Path());
    EXPECT_NONFATAL_FAILURE(CorpusFiles("kamelets"), "/kamelets\"");
    EXPECT_NONFATAL_FAILURE(CorpusFiles("json-test-suite", ".json"), "no .json files in");
    EXPECT_NONFATAL_FAILURE(CorpusFile("kamelets/cron-source.kamelet.yaml"),
                            "/kamelets/cron-source.kamelet.yaml\"");
}

TEST(Corpus, WithoutTheVariableItLiesBesideTheSourceTree) {
    CorpusAt corpus("");
    EXPECT_EQ(CorpusDir(), (std::filesystem::path(duvran::testing::SourceDirectory()).parent_path() /
                            "shared" / "corpus"));
}

}  // namespace
}  // namespace duvran::testing
