// The loopback hub bench/run's whole-command cases read from, answering at once. Listens on
// 127.0.0.1 only, prints its address on the first line, and stops when its standard input closes.
//
//   bench_hub projects <count> <per page>   the listing: `count` projects in pages, each page made
//                                           when it is asked for
//   bench_hub plans <folder>                the plans: every configuration PUT answered with
//                                           <folder>/reply.json, every export with
//                                           <folder>/export/<project>.yaml (empty when there is none);
//                                           the first PUT's body is kept as <folder>/sent.body, so a
//                                           peer can send the very same bytes
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <string>

#include "platform/files/Files.h"
#include "support/TestHub.h"

namespace {

using duvran::testing::HubReply;
using duvran::testing::RecordedRequest;
using duvran::testing::TestHub;
using duvran::testing::TestHubOptions;

std::string Name(std::size_t i) {
    std::string digits = std::to_string(i);
    return "p" + std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
}

// A project as the hub lists it: about 330 bytes of JSON.
void AppendProject(std::string& body, std::size_t i) {
    const std::string n = std::to_string(i);
    body += R"({"v":1,"kind":"project","id":")" + Name(i) +
            R"(","createdAt":"2026-12-01T10:15:00+00:00","createdBy":"ann.lee@example.com",)"
            R"("updatedAt":"2026-12-02T11:30:00.5+00:00","updatedBy":"build-bot","uid":"01JF3Z8Q2W9K6TB5V)" +
            Name(i) + R"(","spec":{"description":"The project of team )" + n +
            R"(, with its integrations and environments","labels":{"team":"t)" + n +
            R"(","cost-centre":"cc-0042"},"storeBudget":"10Gi"}})";
}

void Projects(TestHub& hub, std::size_t count, std::size_t perPage) {
    hub.Always("GET", "/api/v1/projects", [count, perPage](const RecordedRequest& request) {
        std::size_t first = 0;
        if (request.query.starts_with("after=p")) first = std::stoul(request.query.substr(7)) + 1;
        const std::size_t end = std::min(count, first + perPage);
        std::string body = "{\"items\":[";
        body.reserve(perPage * 340);
        for (std::size_t i = first; i < end; ++i) {
            if (i != first) body += ',';
            AppendProject(body, i);
        }
        // One page a line, so a peer can read the pages of one curl run as JSON lines.
        body += "]}\n";
        HubReply reply = HubReply::Json(200, std::move(body));
        if (end < count) reply.With("Link", "<api/v1/projects?after=" + Name(end - 1) + ">; rel=next");
        return reply;
    });
}

// The value of `name` in a query of plain words (the generated names need no decoding).
std::string QueryValue(std::string_view query, std::string_view name) {
    for (std::size_t at = 0; at <= query.size();) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string_view pair = query.substr(at, end - at);
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
            return std::string(pair.substr(name.size() + 1));
        }
        at = end + 1;
    }
    return {};
}

void Plans(TestHub& hub, const std::filesystem::path& folder) {
    const std::string rows = duvran::files::ReadAllBytes((folder / "reply.json").string());
    auto exports = std::make_shared<std::map<std::string, std::string, std::less<>>>();
    for (const auto& entry : std::filesystem::directory_iterator(folder / "export")) {
        if (entry.path().extension() != ".yaml") continue;
        (*exports)[entry.path().stem().string()] = duvran::files::ReadAllBytes(entry.path().string());
    }
    auto kept = std::make_shared<std::once_flag>();
    const std::string sent = (folder / "sent.body").string();
    hub.Always("PUT", "/api/v1/configuration", [rows, kept, sent](const RecordedRequest& request) {
        std::call_once(*kept, [&] {
            std::ofstream(sent, std::ios::binary)
                .write(request.body.data(), static_cast<std::streamsize>(request.body.size()));
        });
        return HubReply::Json(200, rows);
    });
    hub.Always("GET", "/api/v1/configuration/export", [exports](const RecordedRequest& request) {
        const auto found = exports->find(QueryValue(request.query, "project"));
        return HubReply::Text(200, found == exports->end() ? std::string() : found->second,
                              "application/yaml");
    });
}

int Usage() {
    std::cerr << "usage: bench_hub projects <count> <per page> | plans <folder>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    TestHub hub(TestHubOptions{.bodyKeepLimit = std::size_t{64} << 20});
    if (mode == "projects" && argc == 4) {
        Projects(hub, std::stoul(argv[2]), std::max<std::size_t>(1, std::stoul(argv[3])));
    } else if (mode == "plans" && argc == 3) {
        Plans(hub, argv[2]);
    } else {
        return Usage();
    }
    std::cout << hub.TypedUrl() << std::endl;
    for (int c; (c = std::getchar()) != EOF;) {
    }
    hub.Stop();
    return 0;
}
