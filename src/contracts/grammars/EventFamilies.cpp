/*
 * Splits a subject at its dots and picks source and id by position, which depends on the family in
 * the fourth piece. The result is cleared first and filled only on success.
 */
#include "contracts/grammars/EventFamilies.h"

#include <vector>

namespace duvran::contracts {

bool EventFamilies::TryRead(std::string_view subject, Subject& out) {
    out = {};
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = subject.find('.', start);
        // Empty pieces are kept, so two dots in a row don't shift the later positions.
        pieces.push_back(subject.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (pieces.size() < 6 || pieces[0] != SubjectPrefix[0] || pieces[1] != SubjectPrefix[1]) return false;
    std::string_view family = pieces[3];
    if (family == "ev" || family == "mft" || family == "schedule") {
        if (pieces.size() != 6) return false;
        out = {std::string(family), std::string(pieces[4]), std::string(pieces[5])};
        return true;
    }
    if (family == "es") {
        // Here an operation precedes the source, moving source and id one place on:
        // duvran.data.dev.es.put.orders.42 gives orders and 42. Further pieces are ignored.
        if (pieces.size() < 7 || (pieces[4] != "put" && pieces[4] != "change")) return false;
        out = {"es", std::string(pieces[5]), std::string(pieces[6])};
        return true;
    }
    return false;
}

}  // namespace duvran::contracts
