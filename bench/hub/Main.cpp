// The loopback hub bench/run's listing case reads from: `count` projects in pages of `per_page`,
// each page made when it is asked for and answered at once. Listens on 127.0.0.1 only, prints its
// address on the first line, and stops when its standard input closes.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "support/TestHub.h"

namespace {

using duvran::testing::HubReply;
using duvran::testing::RecordedRequest;
using duvran::testing::TestHub;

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench_hub <projects> <per page>\n";
        return 2;
    }
    const std::size_t count = std::stoul(argv[1]);
    const std::size_t perPage = std::max<std::size_t>(1, std::stoul(argv[2]));
    TestHub hub;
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
    std::cout << hub.TypedUrl() << std::endl;
    for (int c; (c = std::getchar()) != EOF;) {
    }
    hub.Stop();
    return 0;
}
