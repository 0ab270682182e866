// The parse of a command line against a tree the size of the program's, where every word of a list
// begins with a dash and so is held to the names of every option of the tree: another program's
// options by the thousand cost the same per word as a few.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cmdline/Parser.h"

using namespace duvran::cmdline;

namespace {

// A root with 250 commands of three options each, and one command whose list takes free text.
struct BenchTree {
    std::shared_ptr<Command> root = std::make_shared<Command>("tool", "A tool.");
    std::shared_ptr<Option<std::vector<std::string>>> jvm =
        std::make_shared<Option<std::vector<std::string>>>("--jvm", "Java options.");

    BenchTree() {
        for (int c = 0; c < 250; ++c) {
            auto command =
                std::make_shared<Command>(std::string("command-") + std::to_string(c), "A command.");
            for (int o = 0; o < 3; ++o) {
                auto option = std::make_shared<Option<std::string>>(
                    std::string("--option-") + std::to_string(c) + "-" + std::to_string(o), "An option.");
                option->SetPlace(Place::Value);
                command->Add(option);
            }
            root->Add(command);
        }
        auto set = std::make_shared<Command>("set", "Set.");
        jvm->SetPlace(Place::Value);
        set->Add(jvm);
        root->Add(set);
    }
};

void DashedListWords(benchmark::State& state) {
    const BenchTree tree;
    std::vector<std::string> words{"set", "--jvm"};
    for (int i = 0; i < state.range(0); ++i) words.push_back("-Xss" + std::to_string(i) + "k");
    for (auto _ : state) benchmark::DoNotOptimize(Parser::Parse(*tree.root, words));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(DashedListWords)->Arg(4)->Arg(1'000)->Arg(100'000);
